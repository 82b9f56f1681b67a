#pragma once

#include "spreadsheet/model/CellValue.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// How a cell looks: fonts, fills, borders, alignment and protection, the parts of a
// cell's format, rich text, and a cell by value with its format (CellData).

namespace spreadsheet {
// ---- Styles ------------------------------------------------------------------------
// Colours are resolved on reading (theme colours with their tint, the indexed palette);
// an invalid QColor means "automatic" (the view's default).

struct Font {
    QString name;             // e.g. "Calibri"
    double size = 11;         // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color;
    enum class Script : std::uint8_t { Normal, Superscript, Subscript } script = Script::Normal;
    bool operator==(const Font&) const = default;
};

struct Fill {
    // The pattern as the file names it: "none", "solid", "gray125", "darkGrid", ...
    QString pattern = QStringLiteral("none");
    QColor foreground;        // the colour of a solid fill
    QColor background;
    bool operator==(const Fill&) const = default;
};

struct BorderLine {
    // As the file names it: "" (none), "thin", "medium", "thick", "dashed", "dotted",
    // "double", "hair", "mediumDashed", ...
    QString style;
    QColor color;
    bool operator==(const BorderLine&) const = default;
};

struct Border {
    BorderLine left, right, top, bottom, diagonal;
    bool diagonalUp = false;
    bool diagonalDown = false;
    bool operator==(const Border&) const = default;
};

struct Alignment {
    enum class Horizontal : std::uint8_t {
        General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed
    };
    enum class Vertical : std::uint8_t { Bottom, Center, Top, Justify, Distributed };
    Horizontal horizontal = Horizontal::General;
    Vertical vertical = Vertical::Bottom;
    bool wrapText = false;
    bool shrinkToFit = false;
    int indent = 0;
    int rotation = 0;         // degrees as the file has them: 0-90 up, 91-180 down, 255 stacked
    bool operator==(const Alignment&) const = default;
};

// A cell's format (one "xf" of the file): indexes into Workbook::fonts(), fills() and
// borders(), and a number format id (see Workbook::numberFormatCode).
struct CellFormat {
    int font = 0;
    int fill = 0;
    int border = 0;
    int numberFormat = 0;
    Alignment alignment;
    bool locked = true;
    bool hidden = false;
    bool operator==(const CellFormat&) const = default;
};

// A cell format with its font, fill and border, as a format change sees and changes it.
struct FormatParts {
    CellFormat format;
    Font font;
    Fill fill;
    Border border;
    bool operator==(const FormatParts&) const = default;
};

// Which outer edges of a formatted range a cell lies on (borders around a range).
struct RangeEdges {
    bool top = false, bottom = false, left = false, right = false;
    auto operator<=>(const RangeEdges&) const = default;
};
using FormatChange = std::function<void(FormatParts& parts, const RangeEdges& edges)>;

// A run of rich text: `length` characters from `start` in the text, in `font`.
struct TextRun {
    int start = 0;
    int length = 0;
    Font font;
    bool operator==(const TextRun&) const = default;
};

// Text with its runs; plain text has no runs.
struct RichText {
    QString text;
    std::vector<TextRun> runs;
    bool operator==(const RichText&) const = default;
};

// A cell's content and format as values rather than indexes into one workbook's pools:
// what a copy keeps of a cell and a paste gives one, in the same workbook or another.
struct CellData {
    CellValue value;            // a formula's cached result
    std::vector<TextRun> runs;  // of a Text value that has them
    QString formula;            // without "=", written for the cell it belongs to; "" for none
    FormatParts format;         // the number format id in it is its own workbook's;
    QString numberFormat;       // this is its code
    // The cells of its array formula or data table (see Workbook::formulaRange); a data
    // table's cells have no formula here, as a paste cannot give one.
    CellRange formulaRange;
    bool operator==(const CellData&) const = default;
};

} // namespace spreadsheet
