#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QPageSize>
#include <QRectF>
#include <QSizeF>

#include <vector>

// Printing a sheet, the plain part: paper sizes, the print area and titles (the sheet's
// defined names "_xlnm.Print_Area" and "_xlnm.Print_Titles") and which rows and columns
// go on which page.
//
// Lengths are pixels at 96 dpi, as the grid shows the sheet: a row of 15 points is 20
// pixels, a column width in characters is as many widths of the default font's widest
// digit (see ColumnWidthPixels). 96 pixels make an inch of paper at 100 %.

namespace spreadsheet {

inline const QString PrintAreaName = QStringLiteral("_xlnm.Print_Area");
inline const QString PrintTitlesName = QStringLiteral("_xlnm.Print_Titles");

// A paper size of the page setup: the file's paperSize number, its name and its size.
struct PaperSize {
    int number;
    QString name;
    QPageSize::PageSizeId id;
};
// The paper sizes we know, the common ones first (Letter ... B5 (JIS)).
const std::vector<PaperSize>& PaperSizes();
// The size of a paperSize number; Letter for one we do not know.
QPageSize PageSizeOf(int paperSize);

// The rows and columns repeated on every page; a span is none when its first is -1.
struct PrintTitles {
    int firstRow = -1, lastRow = -1;
    int firstColumn = -1, lastColumn = -1;
    bool operator==(const PrintTitles&) const = default;
};

// The sheet's print area: the ranges of its "_xlnm.Print_Area" (whole rows and columns
// reach the sheet's end); none when it has no such name.
std::vector<CellRange> PrintArea(const Workbook& workbook, int sheet);
PrintTitles PrintTitlesOf(const Workbook& workbook, int sheet);

// The names' formulas for the sheet: "Sheet1!$A$1:$C$9", "'My sheet'!$1:$2",
// "Sheet1!$A:$A,Sheet1!$1:$1" (an empty formula when there are no titles).
QString PrintAreaFormula(const QString& sheetName, const CellRange& range);
QString PrintTitlesFormula(const QString& sheetName, const PrintTitles& titles);

// One printed page: the rows and columns it shows, in order, the titles first.
struct PrintedPage {
    std::vector<int> rows;
    std::vector<int> columns;
};

struct PrintLayout {
    int digitWidth = 7;        // of the default font: the unit of column widths
    QSizeF paper;              // turned for landscape
    QRectF printable;          // the paper inside the margins
    double scale = 1;          // of the sheet on paper
    // The room the headings take when they are printed: the row numbers' width and the
    // column letters' height, at the sheet's scale.
    QSizeF headings{0, 0};
    std::vector<PrintedPage> pages;
};

// Lays a worksheet out on `paper` (its size, turned as the page setup says) with the page
// setup's margins and scale: its print area (each range on pages of its own), or else its
// used cells, split at its manual breaks and wherever a page is full, with the print
// titles before the rest of every page; hidden rows and columns are left out. Pages go
// down, then across. Fitting to pages shrinks the sheet as far as it takes (to 10 %) and
// does without the manual breaks. An empty sheet has no pages. Raises a SpreadsheetError
// when the margins leave no room or the sheet would take more than 10 000 pages.
PrintLayout LayOutPages(const Workbook& workbook, int sheet, const QSizeF& paper, int digitWidth);
// The same on the page setup's own paper.
PrintLayout LayOutPages(const Workbook& workbook, int sheet, int digitWidth);

// A column's width and a row's height as printed: 0 when hidden.
int PrintedColumnWidth(const Sheet& sheet, int column, int digitWidth);
int PrintedRowHeight(const Sheet& sheet, int row);

} // namespace spreadsheet
