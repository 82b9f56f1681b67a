#pragma once

#include "spreadsheet/model/CellFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What a sheet holds besides its cells: column properties, links, comments, protection,
// pictures, defined names and the page setup.

namespace spreadsheet {
// ---- Sheet contents ----------------------------------------------------------------

enum class SheetState : std::uint8_t { Visible, Hidden, VeryHidden };

struct ColumnSpan {            // columns first..last (inclusive) sharing these properties
    int first = 0;
    int last = 0;
    double width = -1;         // in characters of the default font's digit width; <0: default
    bool hidden = false;
    int format = 0;            // CellFormat index for empty cells of these columns
    int outlineLevel = 0;      // how many groups hold them, 0-7
    bool collapsed = false;    // their group below is collapsed
    bool operator==(const ColumnSpan&) const = default;
};

struct Hyperlink {
    CellRange range;
    QString target;            // external address ("https://...", "mailto:...", a file)
    QString location;          // a place in this workbook ("Sheet2!A1", a defined name)
    QString tooltip;
    QString display;
    bool operator==(const Hyperlink&) const = default;
};

struct Comment {
    int row = 0;
    int column = 0;
    QString author;
    RichText text;
    bool operator==(const Comment&) const = default;
};

// A password as the file keeps it: a salted hash repeated `spinCount` times (SHA-512
// in what current programs write), or the legacy 16-bit hash of older files. Empty: no
// password.
struct PasswordHash {
    QString algorithm;         // "SHA-512", ...; empty with a legacy hash
    QByteArray hash;
    QByteArray salt;
    int spinCount = 0;
    std::uint16_t legacy = 0;  // 0: none
    bool isEmpty() const { return hash.isEmpty() && legacy == 0; }
    bool operator==(const PasswordHash&) const = default;
};

// A sheet protected against edits: its locked cells (CellFormat::locked) take none.
struct SheetProtection {
    bool on = false;
    PasswordHash password;
    bool operator==(const SheetProtection&) const = default;
};

// A workbook whose structure is protected: no sheet may be added, deleted, hidden or
// renamed.
struct WorkbookProtection {
    bool structure = false;
    PasswordHash password;
    bool operator==(const WorkbookProtection&) const = default;
};

// A picture over the grid, placed as a cell anchor places it: its top-left corner in a
// cell, at an offset, and its size. Lengths are in EMU (914400 to the inch, 9525 to a
// pixel at 96 dpi), as the file has them.
struct Picture {
    int row = 0;
    int column = 0;
    qint64 x = 0;              // offset in the cell
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;
    QByteArray image;          // the file's bytes (PNG, JPEG, GIF, BMP)
    QString format;            // "png", "jpeg", "gif", "bmp"
    QString name;
    QString mediaPart;         // where the file keeps the image; empty for a new picture
    bool operator==(const Picture&) const = default;
};
constexpr qint64 EmuPerPixel = 9525;

struct DefinedName {
    QString name;
    QString formula;           // what the name refers to, e.g. "Sheet1!$A$1:$B$4"
    int sheet = -1;            // the sheet the name is local to; -1: the whole workbook
    bool hidden = false;
    bool operator==(const DefinedName&) const = default;
};

// How a sheet is printed, as the file's page setup keeps it.
struct PageMargins {           // inches
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;
    bool operator==(const PageMargins&) const = default;
};

struct PageSetup {
    PageMargins margins;
    bool landscape = false;
    int paperSize = 1;         // the file's paperSize number: 1 Letter, 9 A4, ... (see PaperSizes)
    int scale = 100;           // percent, 10-400
    // Shrunk to fitToWidth pages across and fitToHeight down (0: as many as it takes)
    // instead of printed at `scale`.
    bool fitToPage = false;
    int fitToWidth = 1;
    int fitToHeight = 1;
    bool printGridLines = false;
    bool printHeadings = false;
    bool centerHorizontally = false;
    bool centerVertically = false;
    // Manual page breaks: a page begins at each of these rows and columns (sorted).
    std::vector<int> rowBreaks;
    std::vector<int> columnBreaks;
    bool operator==(const PageSetup&) const = default;
};

} // namespace spreadsheet
