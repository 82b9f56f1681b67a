/*
 * Puts a sheet grid above a row of sheet tabs and owns the workbook that both show. Only visible
 * sheets get tabs, and each tab carries its sheet's index as tab data, so tab and sheet indexes
 * differ once any sheet is hidden. Workbook resets and structure changes rebuild the tabs through
 * listSheets(), and picking a tab shows its sheet in the grid. Selection-wide commands arrive as
 * formatSelection() and sortSelection() calls on the grid's selected range.
 */
#include "spreadsheet/window/SpreadSheet.h"

#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/Sorting.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace spreadsheet {

SpreadSheet::SpreadSheet(QWidget* parent)
    : QWidget(parent)
      // The grid before the workbook: children go in their order, the grid's views first.
    , m_grid(new SheetGrid(this))
    , m_workbook(new Workbook(this))
    , m_tabs(new QTabBar(this))
{
    m_grid->setObjectName(QStringLiteral("SheetGrid"));
    setFocusProxy(m_grid);   // the control takes the keyboard in its grid
    m_tabs->setObjectName(QStringLiteral("SheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_tabs, 0, Qt::AlignLeft);

    // Edits recalculate their dependents, whose new values the grid repaints at once. The
    // grid shows a loaded workbook before the calculation on load writes to it.
    m_grid->setWorkbook(m_workbook);
    auto* calculator = new Calculator(m_workbook);
    connect(m_grid, &SheetGrid::cellEdited, this, &SpreadSheet::cellEdited);
    connect(calculator, &Calculator::circularReference, this, &SpreadSheet::circularReference);
    connect(m_workbook, &Workbook::workbookReset, this, &SpreadSheet::listSheets);
    // Sheets inserted, deleted, hidden or shown (after the grid has followed them).
    connect(m_workbook, &Workbook::structureChanged, this, &SpreadSheet::listSheets);
    // The tab data is the sheet index: with sheet 1 hidden, sheets 0 and 2 are tabs 0 and 1,
    // holding data 0 and 2. The tab is -1 when no tab is left.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0)
            m_grid->showSheet(m_tabs->tabData(tab).toInt());
    });
    // Fills the tabs for the starting workbook; later changes arrive through the signals connected
    // above.
    listSheets();
}

void SpreadSheet::loadFromFile(const QString& path)
{
    LoadFromFile(*m_workbook, path);
}

void SpreadSheet::saveToFile(const QString& path)
{
    SaveToFile(*m_workbook, path);
}

FormatParts SpreadSheet::currentFormat() const
{
    // The grid's current row or column can be negative when there is no current cell; it is then
    // read as 0.
    return m_workbook->formatParts(currentSheet(), std::max(0, m_grid->currentRow()), std::max(0, m_grid->currentColumn()));
}

void SpreadSheet::formatSelection(const QString& name, const FormatChange& change)
{
    const CellRange range = m_grid->selectedRange();
    if (!range.isEmpty())
        m_workbook->changeFormat(currentSheet(), range, name, change);
}

void SpreadSheet::sortSelection(SortOrder order)
{
    const int sheet = currentSheet();
    CellRange rows = SortedTable(m_workbook->sheet(sheet), m_grid->selectedRange());
    if (rows.isEmpty())
        throw SpreadsheetError(tr("There is nothing to sort here. Select the cells to sort, or a cell of a table."));
    if (HasHeaderRow(*m_workbook, sheet, rows))
        ++rows.firstRow;
    // The key column is the current one, clamped into the table: current column 7 with table
    // columns 2 to 5 sorts on column 5.
    m_workbook->sortRows(sheet, rows, std::clamp(m_grid->currentColumn(), rows.firstColumn, rows.lastColumn), order);
}

void SpreadSheet::showSheet(int sheet)
{
    m_grid->showSheet(sheet);
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        // Compared with the sheet the grid actually shows; a sheet without a tab leaves the tab
        // bar as it was.
        if (m_tabs->tabData(tab).toInt() == m_grid->sheet())
            m_tabs->setCurrentIndex(tab);
    }
}

void SpreadSheet::setSheetTabsVisible(bool visible)
{
    m_tabs->setVisible(visible);
}

bool SpreadSheet::sheetTabsVisible() const
{
    // isHidden reports an explicit hide, so the answer is right even before the control is on
    // screen.
    return !m_tabs->isHidden();
}

void SpreadSheet::listSheets()
{
    // A hidden sheet is not shown: the nearest visible one after it, or else before it, is.
    const int shown = m_grid->sheet();
    // The search alternates after and before the shown sheet. With sheets 2 and 3 hidden and sheet
    // 1 visible, distance 1 tries 3 and then 1, and shows 1. The loop stops once the grid's sheet
    // is visible or every distance has been tried.
    for (int distance = 1; m_workbook->sheet(m_grid->sheet()).state() != SheetState::Visible
                           && distance < m_workbook->sheetCount(); ++distance) {
        for (const int other : {shown + distance, shown - distance}) {
            if (other >= 0 && other < m_workbook->sheetCount() && m_workbook->sheet(other).state() == SheetState::Visible) {
                m_grid->showSheet(other);
                break;
            }
        }
    }
    // Blocked so that removing and adding tabs fires no currentChanged, which would switch the
    // grid's sheet while the list is rebuilt.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (int sheet = 0; sheet < m_workbook->sheetCount(); ++sheet) {
        if (m_workbook->sheet(sheet).state() != SheetState::Visible)
            continue;
        const int tab = m_tabs->addTab(m_workbook->sheet(sheet).name());
        m_tabs->setTabData(tab, sheet);
        if (sheet == m_grid->sheet())
            m_tabs->setCurrentIndex(tab);
    }
}

} // namespace spreadsheet
