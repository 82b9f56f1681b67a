#pragma once

#include "spreadsheet/view/PageLayout.h"

class QPagedPaintDevice;
class QPainter;

// Printing a sheet: its pages, laid out by LayOutPages, painted with QPainter on any paged
// device (a printer, a PDF file, a preview).

namespace spreadsheet {

// Gives the device the paper and orientation of the page setup.
void SetUpPaper(QPagedPaintDevice& device, const PageSetup& setup);

// Paints page `page` of `layout` with a painter whose unit is a pixel at 96 dpi of the
// paper and whose origin is the paper's top-left corner: the cells as the grid shows them
// (PaintCell), merged ranges whole, the grid lines and headings when the page setup
// prints them, centred on the paper when it says so.
void PaintPage(QPainter& painter, const Workbook& workbook, int sheet, const PrintLayout& layout, int page);

// The sheet laid out on the device's paper (see SetUpPaper). Raises a SpreadsheetError
// when the sheet has nothing to print.
PrintLayout LayOutOnDevice(const Workbook& workbook, int sheet, const QPagedPaintDevice& device);

// Prints a worksheet on the device, laid out as above, and returns the number of pages.
// Raises a SpreadsheetError when the sheet has nothing to print or the device does not
// start.
int PrintSheet(const Workbook& workbook, int sheet, QPagedPaintDevice& device);

} // namespace spreadsheet
