/*
 * Turns a sheet's page setup into printed pages. It maps paper sizes by number, reads and writes
 * the print area and print titles kept as the sheet's defined names, and splits rows and columns
 * into pages. LayOutPages gathers the areas (the print area, or else the used cells), builds for
 * each area one Axis per direction with its shown indexes, sizes and manual breaks, and has Split
 * cut each axis into runs that fit the printable room at a scale. Each row page is paired with
 * each column page. With fit to page, the scale starts from the ratio of room to total size and
 * shrinks by 3% until the page counts fit or 0.1 is reached. Lengths are pixels at 96 per inch.
 */
#include "spreadsheet/view/PageLayout.h"

#include "spreadsheet/model/DefinedNames.h"
#include "spreadsheet/model/FormulaText.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/SheetModel.h"

#include <QObject>

#include <algorithm>
#include <functional>
#include <numeric>
#include <tuple>

namespace spreadsheet {

// ---- Paper ----

const std::vector<PaperSize>& PaperSizes()
{
    // Each entry pairs the number a page setup stores with a name and a Qt page size; PageSizeOf
    // looks entries up by that number.
    static const std::vector<PaperSize> sizes{
        {1, QStringLiteral("Letter"), QPageSize::Letter},
        {3, QStringLiteral("Tabloid"), QPageSize::Tabloid},
        {5, QStringLiteral("Legal"), QPageSize::Legal},
        {6, QStringLiteral("Statement"), QPageSize::Statement},
        {7, QStringLiteral("Executive"), QPageSize::Executive},
        {8, QStringLiteral("A3"), QPageSize::A3},
        {9, QStringLiteral("A4"), QPageSize::A4},
        {11, QStringLiteral("A5"), QPageSize::A5},
        {12, QStringLiteral("B4 (JIS)"), QPageSize::JisB4},
        {13, QStringLiteral("B5 (JIS)"), QPageSize::JisB5},
        {4, QStringLiteral("Ledger"), QPageSize::Ledger},
        {14, QStringLiteral("Folio"), QPageSize::Folio},
        {15, QStringLiteral("Quarto"), QPageSize::Quarto},
        {16, QStringLiteral("10 x 14 in"), QPageSize::Imperial10x14},
        {18, QStringLiteral("Note"), QPageSize::Note},
        {20, QStringLiteral("Envelope #10"), QPageSize::Envelope10},
        {27, QStringLiteral("Envelope DL"), QPageSize::EnvelopeDL},
        {28, QStringLiteral("Envelope C5"), QPageSize::EnvelopeC5},
        {34, QStringLiteral("Envelope B5"), QPageSize::EnvelopeB5},
        {37, QStringLiteral("Envelope Monarch"), QPageSize::EnvelopeMonarch},
        {70, QStringLiteral("A6"), QPageSize::A6},
    };
    return sizes;
}

QPageSize PageSizeOf(int paperSize)
{
    const auto& sizes = PaperSizes();
    const auto it = std::find_if(sizes.begin(), sizes.end(), [&](const PaperSize& size) { return size.number == paperSize; });
    // A number not in the table gives Letter.
    return QPageSize(it != sizes.end() ? it->id : QPageSize::Letter);
}

// ---- Print area and titles ----

namespace {

// Calls `found` with each reference of a name's formula.
void ForEachReference(const QString& formula, const std::function<void(const FormulaReference&)>& found)
{
    RewriteFormulaReferences(formula, [&](FormulaReference& reference) {
        found(reference);
        return true;
    });
}

const DefinedName* PrintName(const Workbook& workbook, const QString& name, int sheet)
{
    // Print names are looked up only on worksheets, scoped to the sheet; other sheets get none.
    return workbook.sheet(sheet).isWorksheet() ? workbook.definedName(name, sheet) : nullptr;
}

QString RowsReference(int first, int last)
{
    // Indexes are 0-based and references 1-based: rows 0 to 2 give "$1:$3".
    return u'$' + QString::number(first + 1) + QStringLiteral(":$") + QString::number(last + 1);
}

QString ColumnsReference(int first, int last)
{
    return u'$' + ColumnName(first) + QStringLiteral(":$") + ColumnName(last);
}

} // namespace

std::vector<CellRange> PrintArea(const Workbook& workbook, int sheet)
{
    std::vector<CellRange> ranges;
    const DefinedName* name = PrintName(workbook, PrintAreaName, sheet);
    if (!name)
        return ranges;
    ForEachReference(name->formula, [&](const FormulaReference& reference) {
        const ReferenceEnd& first = reference.first;
        const ReferenceEnd& last = reference.last;
        CellRange range{first.row, first.column, last.row, last.column};
        // A whole-row reference takes every column, and a whole-column reference every row.
        if (reference.wholeRows())
            range.firstColumn = 0, range.lastColumn = MaxColumns - 1;
        else if (reference.wholeColumns())
            range.firstRow = 0, range.lastRow = MaxRows - 1;
        // Ends are put in order, so a reference written as B5:A1 becomes the range A1:B5.
        ranges.push_back({std::min(range.firstRow, range.lastRow), std::min(range.firstColumn, range.lastColumn),
                          std::max(range.firstRow, range.lastRow), std::max(range.firstColumn, range.lastColumn)});
    });
    return ranges;
}

PrintTitles PrintTitlesOf(const Workbook& workbook, int sheet)
{
    PrintTitles titles;
    const DefinedName* name = PrintName(workbook, PrintTitlesName, sheet);
    if (!name)
        return titles;
    ForEachReference(name->formula, [&](const FormulaReference& reference) {
        const ReferenceEnd& first = reference.first;
        const ReferenceEnd& last = reference.last;
        // Only whole-row and whole-column references set titles; a cell range is skipped, and a
        // later reference of the same kind replaces an earlier one.
        if (reference.wholeRows())
            std::tie(titles.firstRow, titles.lastRow) = std::minmax(first.row, last.row);
        else if (reference.wholeColumns())
            std::tie(titles.firstColumn, titles.lastColumn) = std::minmax(first.column, last.column);
    });
    return titles;
}

QString PrintAreaFormula(const QString& sheetName, const CellRange& range)
{
    const QString sheet = QuotedSheetName(sheetName) + u'!';
    // A range across all columns is written as rows: rows 4 to 9 give "$5:$10" after the sheet
    // prefix.
    if (range.firstColumn == 0 && range.lastColumn == MaxColumns - 1)
        return sheet + RowsReference(range.firstRow, range.lastRow);
    if (range.firstRow == 0 && range.lastRow == MaxRows - 1)
        return sheet + ColumnsReference(range.firstColumn, range.lastColumn);
    const auto absolute = [](int row, int column) { return u'$' + ColumnName(column) + u'$' + QString::number(row + 1); };
    return sheet + absolute(range.firstRow, range.firstColumn) + u':' + absolute(range.lastRow, range.lastColumn);
}

QString PrintTitlesFormula(const QString& sheetName, const PrintTitles& titles)
{
    const QString sheet = QuotedSheetName(sheetName) + u'!';
    QStringList parts;
    if (titles.firstColumn >= 0)
        parts << sheet + ColumnsReference(titles.firstColumn, titles.lastColumn);
    if (titles.firstRow >= 0)
        parts << sheet + RowsReference(titles.firstRow, titles.lastRow);
    // Columns come first, then rows, joined by a comma; with neither set, the result is empty.
    return parts.join(u',');
}

// ---- Pages ----

int PrintedColumnWidth(const Sheet& sheet, int column, int digitWidth)
{
    // Hidden columns and rows measure 0, so they take no room on a page.
    return sheet.isColumnHidden(column) ? 0 : ColumnWidthPixels(sheet.columnWidth(column), digitWidth);
}

int PrintedRowHeight(const Sheet& sheet, int row)
{
    return sheet.isRowHidden(row) ? 0 : RowHeightPixels(sheet.rowHeight(row));
}

namespace {

// One direction of the layout: rows down the page or columns across it.
struct Axis {
    std::vector<int> shown;              // of the range, the ones not hidden
    std::function<int(int)> size;
    // Manual breaks are read with upper_bound, so they must be sorted in ascending order.
    const std::vector<int>* breaks;      // manual; null when they do not count
    int titleFirst, titleLast;           // -1: no titles
};

// More pages than anyone prints: a sheet that would take them is refused rather than
// laid out in memory it does not fit in.
constexpr std::size_t kMaxPages = 10000;

[[noreturn]] void TooManyPages()
{
    throw SpreadsheetError(QObject::tr("The sheet would print on more than %1 pages.").arg(kMaxPages));
}

// What a page may overflow by: rounding, as when a fitted sheet fills its pages exactly.
constexpr double kSlack = 0.01;

// Splits the axis into pages of at most `length`, each beginning with the titles that
// come before its first row (or column); a page takes at least one whatever its size.
std::vector<std::vector<int>> Split(const Axis& axis, double length)
{
    std::vector<std::vector<int>> pages;
    // Each pass of this loop builds one page; `next` indexes `shown` and carries on from where the
    // last page stopped.
    for (std::size_t next = 0; next < axis.shown.size();) {
        if (pages.size() == kMaxPages)
            TooManyPages();
        std::vector<int>& page = pages.emplace_back();
        double used = 0;
        // Titles before the page's first shown index are repeated while room is left: with titles
        // in rows 0–1, a page starting at row 40 begins with rows 0 and 1, while the first page,
        // starting at row 0, repeats none. Titles of size 0 are skipped.
        for (int title = axis.titleFirst; title >= 0 && title <= axis.titleLast && title < axis.shown[next] && used < length;
             ++title) {
            if (const int size = axis.size(title); size > 0) {
                page.push_back(title);
                used += size;
            }
        }
        for (const std::size_t first = next; next < axis.shown.size(); ++next) {
            const int index = axis.shown[next];
            bool breaksHere = false;
            if (next > first && axis.breaks) {
                // A manual break before this one, or at a hidden row (column) just before it.
                const auto nextBreak = std::upper_bound(axis.breaks->begin(), axis.breaks->end(), axis.shown[next - 1]);
                breaksHere = nextBreak != axis.breaks->end() && *nextBreak <= index;
            }
            // The page's first index is always taken, even when it is too big, so each pass moves
            // forward; kSlack lets rounding pass.
            if (next > first && (breaksHere || used + axis.size(index) > length + kSlack))
                break;
            page.push_back(index);
            used += axis.size(index);
        }
    }
    return pages;
}

double Total(const Axis& axis)
{
    return std::accumulate(axis.shown.begin(), axis.shown.end(), 0.0,
                           [&](double sum, int index) { return sum + axis.size(index); });
}

// The used cells, and the whole of the merged ranges they reach into.
CellRange UsedCellsWithMerges(const Sheet& sheet)
{
    CellRange used = sheet.usedRange();
    for (const CellRange& merge : sheet.mergedRanges()) {
        // Each merge overlapping the range widens it to hold the whole merge.
        if (merge.firstRow <= used.lastRow && used.firstRow <= merge.lastRow && merge.firstColumn <= used.lastColumn
            && used.firstColumn <= merge.lastColumn)
            used = {std::min(used.firstRow, merge.firstRow), std::min(used.firstColumn, merge.firstColumn),
                    std::max(used.lastRow, merge.lastRow), std::max(used.lastColumn, merge.lastColumn)};
    }
    return used;
}

} // namespace

PrintLayout LayOutPages(const Workbook& workbook, int sheetIndex, const QSizeF& paper, int digitWidth)
{
    const Sheet& sheet = workbook.sheet(sheetIndex);
    const PageSetup& setup = sheet.pageSetup();
    PrintLayout layout;
    layout.digitWidth = digitWidth;
    layout.paper = paper;
    const PageMargins& margins = setup.margins;
    // The printable rectangle starts at the left and top margins and is shrunk by both margins of
    // each direction; margins count in inches.
    layout.printable = QRectF(QPointF(margins.left * 96, margins.top * 96), paper)
                           .adjusted(0, 0, -(margins.left + margins.right) * 96, -(margins.top + margins.bottom) * 96);
    // A sheet that is not a worksheet gets a layout with no pages.
    if (!sheet.isWorksheet())
        return layout;
    if (layout.printable.width() <= 0 || layout.printable.height() <= 0)
        throw SpreadsheetError(QObject::tr("The margins leave no room on the paper."));
    std::vector<CellRange> areas = PrintArea(workbook, sheetIndex);
    // Without a print area the used cells print; an empty sheet has no areas and so no pages.
    if (areas.empty() && !sheet.usedRange().isEmpty())
        areas.push_back(UsedCellsWithMerges(sheet));
    const PrintTitles titles = PrintTitlesOf(workbook, sheetIndex);

    const auto columnWidth = [&](int column) { return PrintedColumnWidth(sheet, column, digitWidth); };
    const auto rowHeight = [&](int row) { return PrintedRowHeight(sheet, row); };
    // The rows and columns of each area.
    std::vector<std::pair<Axis, Axis>> axes;
    for (CellRange& area : areas) {
        // Whole rows or columns end with the used cells.
        const CellRange used = sheet.usedRange();
        // Whole rows or columns reach the sheet's end; they are cut at the used cells' edge, but
        // never before the area's start.
        if (area.lastRow == MaxRows - 1)
            area.lastRow = std::max(area.firstRow, used.lastRow);
        if (area.lastColumn == MaxColumns - 1)
            area.lastColumn = std::max(area.firstColumn, used.lastColumn);
        Axis rows{{}, rowHeight, &setup.rowBreaks, titles.firstRow, titles.lastRow};
        Axis columns{{}, columnWidth, &setup.columnBreaks, titles.firstColumn, titles.lastColumn};
        for (int row = area.firstRow; row <= area.lastRow; ++row) {
            if (!sheet.isRowHidden(row))
                rows.shown.push_back(row);
        }
        for (int column = area.firstColumn; column <= area.lastColumn; ++column) {
            if (!sheet.isColumnHidden(column))
                columns.shown.push_back(column);
        }
        // Fitting to pages ignores manual breaks.
        if (setup.fitToPage)
            rows.breaks = columns.breaks = nullptr;
        axes.emplace_back(std::move(rows), std::move(columns));
    }

    // The row headings are as wide as the digits of the last row number plus one: a last row of
    // 250 gives 4 digit widths.
    if (setup.printHeadings)
        layout.headings = QSizeF(digitWidth * (QString::number(areas.empty() ? 1 : areas.back().lastRow + 1).size() + 1),
                                 RowHeightPixels(sheet.defaultRowHeight()));
    // The sheet's room on a page at `scale`.
    const auto room = [&](double scale) { return layout.printable.size() / scale - layout.headings; };
    const auto layOut = [&](double scale) {
        layout.scale = scale;
        layout.pages.clear();
        for (const auto& [rows, columns] : axes) {
            const QSizeF size = room(scale);
            const auto rowPages = Split(rows, size.height());
            const auto columnPages = Split(columns, size.width());
            // The count is checked before the pages are added, so the list never grows past the
            // limit.
            if (layout.pages.size() + rowPages.size() * columnPages.size() > kMaxPages)
                TooManyPages();
            // Column pages are outer: every row page of the first column strip comes before the
            // next strip.
            for (const std::vector<int>& pageColumns : columnPages) {
                for (const std::vector<int>& pageRows : rowPages)
                    layout.pages.push_back({pageRows, pageColumns});
            }
        }
    };
    if (!setup.fitToPage) {
        // The setup's scale is a percentage.
        layOut(setup.scale / 100.0);
        return layout;
    }
    // The scale at which the whole of each area would fill the pages, then smaller until
    // the rows and columns, which do not split, fit as well.
    double scale = 1;
    for (const auto& [rows, columns] : axes) {
        const QSizeF size = room(1);
        if (setup.fitToWidth > 0 && Total(columns) > 0)
            scale = std::min(scale, setup.fitToWidth * size.width() / Total(columns));
        if (setup.fitToHeight > 0 && Total(rows) > 0)
            scale = std::min(scale, setup.fitToHeight * size.height() / Total(rows));
    }
    const auto fits = [&] {
        for (const auto& [rows, columns] : axes) {
            const QSizeF size = room(layout.scale);
            if ((setup.fitToWidth > 0 && int(Split(columns, size.width()).size()) > setup.fitToWidth)
                || (setup.fitToHeight > 0 && int(Split(rows, size.height()).size()) > setup.fitToHeight))
                return false;
        }
        return true;
    };
    // Each try lays the pages out again, so `layout` holds the pages of the last scale tried; fits
    // reads that scale from layout.scale.
    for (scale = std::max(scale, 0.1);; scale = std::max(0.1, scale * 0.97)) {
        layOut(scale);
        if (scale <= 0.1 || fits())
            break;
    }
    return layout;
}

PrintLayout LayOutPages(const Workbook& workbook, int sheet, int digitWidth)
{
    const PageSetup& setup = workbook.sheet(sheet).pageSetup();
    // The paper is measured in inches at 96 px each; landscape swaps its width and height.
    const QSizeF paper = PageSizeOf(setup.paperSize).size(QPageSize::Inch) * 96;
    return LayOutPages(workbook, sheet, setup.landscape ? paper.transposed() : paper, digitWidth);
}

} // namespace spreadsheet
