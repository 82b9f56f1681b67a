#pragma once

#include "spreadsheet/model/Workbook.h"

#include <optional>
#include <vector>

// Cells on the clipboard as an HTML table, the form other programs (spreadsheets, browsers,
// mail) exchange formatted cells in.

namespace spreadsheet {

// The cells of `range` of a sheet as an HTML document holding one table: each cell's
// shown text, escaped, with its look as inline CSS (font, colours, fill, alignment,
// wrapping, borders); merged cells span their rows and columns, hidden rows and columns
// are left out.
QString WriteHtmlTable(const Workbook& workbook, int sheet, const CellRange& range);

// A cell of an HTML table: its place in the table (0-based, spans counted), its text and
// the look the HTML gives it; what the HTML does not give is the default (not bold, an
// automatic colour, no fill, general alignment).
struct HtmlCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color;
    QColor fill;
    Alignment::Horizontal horizontal = Alignment::Horizontal::General;
    Alignment::Vertical vertical = Alignment::Vertical::Bottom;
};

// The cells of the first table of `html`, read as a browser reads messy HTML (no
// resource it names is loaded); none when it holds no table.
std::optional<std::vector<HtmlCell>> ReadHtmlTable(const QString& html);

// Gives a cell format the look of an HTML cell; its font name and size stay.
void ApplyHtmlLook(const HtmlCell& cell, FormatParts& parts);

} // namespace spreadsheet
