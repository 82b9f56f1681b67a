/*
 * Prints a sheet's laid-out pages on any paged device. PrintSheet takes a layout from
 * LayOutOnDevice, which measures the device's paper in 96-dpi pixels and gets the digit width from
 * the workbook's first font. It then begins a painter and, for each page, resets the transform so
 * that one unit is a 96-dpi pixel with its origin at the paper's corner, before calling PaintPage.
 * PaintPage moves into the printable area, scales and centres the page, then paints the headings,
 * every cell through PaintCell with a CellCanvas of device-sized fonts, and the outer grid lines.
 * LayOutOnDevice reads the device's current page layout, so SetUpPaper must be called before it
 * for the page setup's paper to count.
 */
#include "spreadsheet/view/PagePrinter.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/CellPainting.h"
#include "spreadsheet/view/SheetModel.h"

#include <QObject>
#include <QPagedPaintDevice>
#include <QPainter>

#include <functional>
#include <set>

namespace spreadsheet {

void SetUpPaper(QPagedPaintDevice& device, const PageSetup& setup)
{
    // Size before orientation: the orientation then turns the paper the page setup names, and an
    // unknown paperSize number gives Letter.
    device.setPageSize(PageSizeOf(setup.paperSize));
    device.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

namespace {

// One grey serves the printed headings' boxes and the printed grid lines alike.
const QColor GridLineColor(0xA0, 0xA0, 0xA0);

// The workbook's fonts for a painter whose unit is a pixel at 96 dpi on `device`: their
// point sizes are taken at the device's resolution before the painter scales them.
std::vector<QFont> PrintFonts(const Workbook& workbook, const QPaintDevice& device)
{
    std::vector<QFont> fonts;
    // A device that reports no resolution is taken as 96 dpi, which keeps the division below from
    // being by zero.
    const double resolution = device.logicalDpiY() > 0 ? device.logicalDpiY() : 96;
    for (const Font& font : workbook.fonts()) {
        QFont printed = ToQFont(font);
        // Fonts without a size count as 11 points. On a 600 dpi printer an 11-point font becomes
        // 11 * 96 / 600 = 1.76 points; the painter's scale of 600 / 96 = 6.25 brings it back to 11
        // points on paper.
        printed.setPointSizeF((font.size > 0 ? font.size : 11) * 96 / resolution);
        fonts.push_back(printed);
    }
    return fonts;
}

// The start of each of `indexes` along the page, and the end of the last.
std::vector<int> Positions(const std::vector<int>& indexes, const std::function<int(int)>& size)
{
    // Holds one more entry than `indexes`. For two columns of 64 and 30 pixels it gives {0, 64,
    // 94}, so positions[i + 1] - positions[i] is the i-th size and back() is the total.
    std::vector<int> positions{0};
    for (const int index : indexes)
        positions.push_back(positions.back() + size(index));
    return positions;
}

void PaintHeadings(QPainter& painter, const PrintedPage& page, const std::vector<int>& xs, const std::vector<int>& ys,
                   const QSizeF& headings, const QFont& font)
{
    painter.setFont(font);
    painter.setPen(QPen(GridLineColor, 1));
    const int width = int(headings.width()), height = int(headings.height());
    for (std::size_t i = 0; i < page.columns.size(); ++i) {
        // The origin is the top-left cell, so the column letters sit at negative y, in the room
        // LayOutPages kept for them.
        const QRect rect(xs[i], -height, xs[i + 1] - xs[i], height);
        painter.drawRect(rect);
        painter.drawText(rect, Qt::AlignCenter, ColumnName(page.columns[i]));
    }
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        // Row numbers sit at negative x, left of the cells; they are shown 1-based, hence the + 1.
        const QRect rect(-width, ys[i], width, ys[i + 1] - ys[i]);
        painter.drawRect(rect);
        painter.drawText(rect, Qt::AlignCenter, QString::number(page.rows[i] + 1));
    }
}

// The grid lines left of the first column and above the first row: the cells paint the
// others (PaintCell).
void PaintGridFrame(QPainter& painter, const std::vector<int>& xs, const std::vector<int>& ys)
{
    painter.setPen(QPen(GridLineColor, 1));
    // back() is one past the last pixel, so - 1 ends each line on the last pixel of the cells.
    painter.drawLine(0, 0, 0, ys.back() - 1);
    painter.drawLine(0, 0, xs.back() - 1, 0);
}

} // namespace

void PaintPage(QPainter& painter, const Workbook& workbook, int sheetIndex, const PrintLayout& layout, int pageIndex)
{
    const Sheet& sheet = workbook.sheet(sheetIndex);
    const PageSetup& setup = sheet.pageSetup();
    // at() throws std::out_of_range for a page index outside the layout.
    const PrintedPage& page = layout.pages.at(std::size_t(pageIndex));
    const auto columnWidth = [&](int column) { return PrintedColumnWidth(sheet, column, layout.digitWidth); };
    const auto rowHeight = [&](int row) { return PrintedRowHeight(sheet, row); };
    const std::vector<int> xs = Positions(page.columns, columnWidth);
    const std::vector<int> ys = Positions(page.rows, rowHeight);
    // Rebuilt on each call. fonts.front() serves the headings and any unknown font index, so the
    // workbook needs at least one font.
    const std::vector<QFont> fonts = PrintFonts(workbook, *painter.device());

    painter.save();
    // The order matters: move to the printable area in paper pixels, scale, and only then offset
    // by the headings and the centring, both in the sheet's units.
    painter.translate(layout.printable.topLeft());
    painter.scale(layout.scale, layout.scale);
    // Example: a printable width of 700 at scale 0.5 is 1400 units. Minus 40 for the headings the
    // room is 1360, and columns of 1000 in all are centred by (1360 - 1000) / 2 = 180. The max
    // with 0 keeps an overfull page at the left and top.
    const QSizeF room = layout.printable.size() / layout.scale - layout.headings;
    painter.translate(layout.headings.width() + (setup.centerHorizontally ? std::max(0.0, (room.width() - xs.back()) / 2) : 0),
                      layout.headings.height() + (setup.centerVertically ? std::max(0.0, (room.height() - ys.back()) / 2) : 0));
    if (setup.printHeadings)
        PaintHeadings(painter, page, xs, ys, layout.headings, fonts.front());
    CellCanvas canvas;
    // A font index past the workbook's list falls back to the first font.
    canvas.font = [&](int font) { return std::size_t(font) < fonts.size() ? fonts[std::size_t(font)] : fonts.front(); };
    canvas.digitWidth = layout.digitWidth;
    canvas.device = painter.device();
    // When grid lines are not printed the colour is left a default QColor.
    canvas.gridLineColor = setup.printGridLines ? GridLineColor : QColor();
    canvas.columnWidth = columnWidth;

    // A merged range is painted once, from its first cell on the page, over as much of it
    // as the page shows. Every cell is painted, for its grid lines and the text of its
    // neighbours that reaches over it; text reaches as far as the page's edges, or those
    // of the run of adjacent columns it is in (titles repeated on each page are apart).
    painter.setClipRect(QRect(0, 0, xs.back(), ys.back()));
    // Keyed by pointer, so it relies on mergedRangeAt giving the same pointer for each cell of one
    // merge.
    std::set<const CellRange*> mergesPainted;
    // Sums the sizes over [from, to). Hidden rows and columns add 0, as PrintedColumnWidth and
    // PrintedRowHeight give 0 for them.
    const auto extent = [](int from, int to, const std::function<int(int)>& size) {
        int sum = 0;
        for (int index = from; index < to; ++index)
            sum += size(index);
        return sum;
    };
    // For each page column, the first and last sheet column of its run of consecutive columns.
    // With columns {0, 1, 7, 8, 9}, where titles A:B come before H:J, columns 0 and 1 get 0..1 and
    // columns 7 to 9 get 7..9. The forward pass fills `first` and the backward pass fills `last`.
    std::vector<ColumnRun> adjacent(page.columns.size());
    const auto follows = [&](std::size_t c) { return c > 0 && page.columns[c - 1] == page.columns[c] - 1; };
    for (std::size_t c = 0; c < page.columns.size(); ++c)
        adjacent[c].first = follows(c) ? adjacent[c - 1].first : page.columns[c];
    for (std::size_t c = page.columns.size(); c-- > 0;)
        adjacent[c].last = c + 1 < page.columns.size() && follows(c + 1) ? adjacent[c + 1].last : page.columns[c];
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        for (std::size_t c = 0; c < page.columns.size(); ++c) {
            const int row = page.rows[r], column = page.columns[c];
            canvas.firstColumn = adjacent[c].first;
            canvas.lastColumn = adjacent[c].last;
            QRect rect(xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r]);
            int shownRow = row, shownColumn = column;
            if (const CellRange* merge = sheet.mergedRangeAt(row, column)) {
                // A merge already seen is skipped: its first cell on the page painted it whole.
                if (!mergesPainted.insert(merge).second)
                    continue;
                // The rect is stretched back to the merge's first row and column even when they
                // are not on this page; the clip cuts off what lies outside. setRight and
                // setBottom use the left and top just moved.
                rect.setLeft(rect.left() - extent(merge->firstColumn, column, columnWidth));
                rect.setTop(rect.top() - extent(merge->firstRow, row, rowHeight));
                rect.setRight(rect.left() + extent(merge->firstColumn, merge->lastColumn + 1, columnWidth) - 1);
                rect.setBottom(rect.top() + extent(merge->firstRow, merge->lastRow + 1, rowHeight) - 1);
                // A merge shows the content of its top-left cell.
                shownRow = merge->firstRow;
                shownColumn = merge->firstColumn;
            }
            PaintCell(painter, workbook, sheetIndex, shownRow, shownColumn, rect, canvas);
        }
    }
    // The frame is drawn after the cells, so no cell fill covers it.
    if (setup.printGridLines)
        PaintGridFrame(painter, xs, ys);
    painter.restore();
}

// A point is 1/72 inch and a pixel 1/96, so Letter's 612 points across make 816 pixels.
constexpr double PixelsPerPoint = 96.0 / 72;

PrintLayout LayOutOnDevice(const Workbook& workbook, int sheet, const QPagedPaintDevice& device)
{
    // The full paper, not the printer's printable rect: LayOutPages applies the page setup's own
    // margins inside it.
    const QSizeF paper = device.pageLayout().fullRect(QPageLayout::Point).size() * PixelsPerPoint;
    const int digitWidth = DigitWidthPixels(ToQFont(workbook.fonts().front()));
    PrintLayout layout = LayOutPages(workbook, sheet, paper, digitWidth);
    // LayOutPages gives no pages for an empty sheet; printing turns that into an error instead.
    if (layout.pages.empty())
        throw SpreadsheetError(QObject::tr("The sheet \"%1\" has nothing to print.").arg(workbook.sheet(sheet).name()));
    return layout;
}

int PrintSheet(const Workbook& workbook, int sheet, QPagedPaintDevice& device)
{
    const PrintLayout layout = LayOutOnDevice(workbook, sheet, device);
    const QPageLayout pageLayout = device.pageLayout();
    QPainter painter;
    if (!painter.begin(&device))
        throw SpreadsheetError(QObject::tr("The printer did not start."));
    // The painter starts at the device's printable area, inside the printer's margins.
    const QPointF printableCorner = pageLayout.paintRect(QPageLayout::Point).topLeft() * PixelsPerPoint;
    for (std::size_t page = 0; page < layout.pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        // Reset on each page, then scaled to the device's resolution so one unit is a 96-dpi
        // pixel. The translation comes after the scale, so it is in pixels.
        painter.resetTransform();
        painter.scale(device.logicalDpiX() / 96.0, device.logicalDpiY() / 96.0);
        painter.translate(-printableCorner);
        PaintPage(painter, workbook, sheet, layout, int(page));
    }
    painter.end();
    return int(layout.pages.size());
}

} // namespace spreadsheet
