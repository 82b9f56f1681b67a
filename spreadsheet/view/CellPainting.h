#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QColor>
#include <QFont>

#include <functional>

class QPaintDevice;
class QPainter;
class QRect;

namespace spreadsheet {

// Where cells are painted: the grid at its zoom, or a printed page.
struct CellCanvas {
    // The QFont of the workbook's font `index` (Workbook::fonts()) as painted here.
    std::function<QFont(int index)> font;
    int digitWidth = 7;                 // the unit of indents, in pixels
    QColor automaticColor = Qt::black;  // text without a colour of its own
    QColor gridLineColor;               // invalid: no grid lines
    // The device whose resolution point sizes are taken at (a printer's); none: the screen's.
    const QPaintDevice* device = nullptr;
    // The columns painted side by side in a row, over which text may reach (the edges of
    // the view or of the page), and their widths in pixels (0 for hidden ones).
    int firstColumn = 0;
    int lastColumn = -1;
    std::function<int(int column)> columnWidth;
};

// Paints a cell as the grid shows it and a printed page prints it into `rect` (the cell,
// or the merged range it heads; its last column and row of pixels are where its grid
// lines go): its fill; its value as its number format shows it, in its font or its rich
// text's runs, colour, alignment, indent, rotation, wrapped or shrunk to fit, its links
// underlined; the part of its empty row neighbours' text that reaches over it; its grid
// lines, unless a fill, a border or such text covers them; its borders. Everything stays
// inside `rect`, so the cells may be painted in any order.
void PaintCell(QPainter& painter, const Workbook& workbook, int sheet, int row, int column, const QRect& rect,
               const CellCanvas& canvas);

// Paints a cell's borders on the edges of `rect` (and its diagonals), as PaintCell does.
void DrawBorders(QPainter& painter, const Border& border, const QRect& rect);

// ---- Text that reaches over its neighbours ----

// Columns first..last of a row (empty when last < first).
struct ColumnRun {
    int first = 0;
    int last = -1;
    bool operator==(const ColumnRun&) const = default;
};

// How far from its cell text may reach: neighbours further away are not looked at when
// painting, so that painting a cell stays cheap.
constexpr int MaxOverflowColumns = 32;

// The columns over which a text `textWidth` pixels wide shows when it is laid out in the
// columns `home` (its cell) and aligned `horizontal` there: left aligned it reaches right,
// right aligned left, centred both ways evenly, over as many neighbours as it needs, up to
// the first one that is not `free` (it has a value or is merged), the edges (`edges`) and
// MaxOverflowColumns from `home`.
ColumnRun OverflowColumns(ColumnRun home, Qt::Alignment horizontal, int textWidth,
                          const std::function<int(int column)>& columnWidth,
                          const std::function<bool(int column)>& free, ColumnRun edges);

} // namespace spreadsheet
