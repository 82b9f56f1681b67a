// The spreadsheet window's printing and page setup: the File tab's print commands and the
// Page Layout tab's.
#include "spreadsheet/window/ExcelFrmU.h"

#include "spreadsheet/view/PageLayout.h"
#include "spreadsheet/view/PagePrinter.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QPrinter>

using spreadsheet::CellRange;
using spreadsheet::PageSetup;

namespace {

// A printer with the sheet's paper, its job named after the workbook.
void SetUpPrinter(QPrinter& printer, const spreadsheet::Workbook& workbook, int sheet, const QString& name)
{
    // Paper settings come from the sheet's page setup, so print and preview use the same paper.
    spreadsheet::SetUpPaper(printer, workbook.sheet(sheet).pageSetup());
    printer.setDocName(name);
}

} // namespace

void TExcelFrm::PrintSheet()
{
    QPrinter printer(QPrinter::HighResolution);
    const int sheet = m_sheet->currentSheet();
    SetUpPrinter(printer, m_sheet->workbook(), sheet, WorkbookName());
    spreadsheet::LayOutOnDevice(m_sheet->workbook(), sheet, printer);   // tells when there is nothing to print
    // If the printer dialog is cancelled, nothing is printed; errors while printing go through
    // Guarded.
    if (askForPrinter(printer))
        Guarded([&] { spreadsheet::PrintSheet(m_sheet->workbook(), sheet, printer); });
}

void TExcelFrm::PreviewSheet()
{
    QPrinter printer(QPrinter::HighResolution);
    const int sheet = m_sheet->currentSheet();
    SetUpPrinter(printer, m_sheet->workbook(), sheet, WorkbookName());
    spreadsheet::LayOutOnDevice(m_sheet->workbook(), sheet, printer);
    // The preview calls back with the printer it paints on, and the sheet is printed onto that
    // printer.
    showPrintPreview(printer, [this, sheet](QPrinter& shown) {
        Guarded([&] { spreadsheet::PrintSheet(m_sheet->workbook(), sheet, shown); });
    });
}

void TExcelFrm::EditPageSetup()
{
    // askForPageSetup edits a copy; the sheet changes only when it returns true, and then the
    // whole edited setup is stored.
    PageSetup setup = m_sheet->workbook().sheet(m_sheet->currentSheet()).pageSetup();
    if (askForPageSetup(setup))
        ChangePageSetup(QStringLiteral("Page Setup"), [&](PageSetup& changed) { changed = setup; });
}

void TExcelFrm::ChangePageSetup(const QString& name, const std::function<void(PageSetup&)>& change)
{
    const int sheet = m_sheet->currentSheet();
    // Reads, changes and writes back the whole setup, so each command is one setPageSetup call
    // under `name`.
    PageSetup setup = m_sheet->workbook().sheet(sheet).pageSetup();
    change(setup);
    m_sheet->workbook().setPageSetup(sheet, setup, name);
}

void TExcelFrm::SetPrintArea()
{
    const CellRange range = m_sheet->grid()->selectedRange();
    // An empty selection leaves the print area as it is.
    if (range.isEmpty())
        return;
    spreadsheet::Workbook& workbook = m_sheet->workbook();
    const int sheet = m_sheet->currentSheet();
    // The name is stored with the sheet index, so each sheet keeps its own print area.
    workbook.setDefinedName({spreadsheet::PrintAreaName, spreadsheet::PrintAreaFormula(workbook.sheet(sheet).name(), range), sheet});
}

void TExcelFrm::ClearPrintArea()
{
    m_sheet->workbook().removeDefinedName(spreadsheet::PrintAreaName, m_sheet->currentSheet());
}

void TExcelFrm::SetPrintTitles()
{
    const CellRange range = m_sheet->grid()->selectedRange();
    if (range.isEmpty())
        return;
    spreadsheet::Workbook& workbook = m_sheet->workbook();
    const int sheet = m_sheet->currentSheet();
    // Only the rows of the existing titles are replaced; the title columns are kept.
    spreadsheet::PrintTitles titles = spreadsheet::PrintTitlesOf(workbook, sheet);
    titles.firstRow = range.firstRow;
    titles.lastRow = range.lastRow;
    workbook.setDefinedName({spreadsheet::PrintTitlesName, spreadsheet::PrintTitlesFormula(workbook.sheet(sheet).name(), titles), sheet});
}

void TExcelFrm::InsertPageBreak()
{
    const int row = m_sheet->grid()->currentRow(), column = m_sheet->grid()->currentColumn();
    ChangePageSetup(QStringLiteral("Insert Page Break"), [&](PageSetup& setup) {
        // Row or column 0 adds no break on that axis, so a current cell in row 0 adds only a
        // column break.
        if (row > 0)
            setup.rowBreaks.push_back(row);
        if (column > 0)
            setup.columnBreaks.push_back(column);
    });
}

void TExcelFrm::RemovePageBreak()
{
    const int row = m_sheet->grid()->currentRow(), column = m_sheet->grid()->currentColumn();
    ChangePageSetup(QStringLiteral("Remove Page Break"), [&](PageSetup& setup) {
        // std::erase removes every entry equal to the current row or column, so duplicates go too.
        std::erase(setup.rowBreaks, row);
        std::erase(setup.columnBreaks, column);
    });
}

void TExcelFrm::ResetPageBreaks()
{
    ChangePageSetup(QStringLiteral("Reset All Page Breaks"), [](PageSetup& setup) {
        setup.rowBreaks.clear();
        setup.columnBreaks.clear();
    });
}
