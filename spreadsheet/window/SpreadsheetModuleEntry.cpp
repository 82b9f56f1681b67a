// The spreadsheet module's entry: the main window's spreadsheet page and the spreadsheet
// window.
#include "spreadsheet/view/FormulaBar.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/window/SpreadsheetModule.h"

namespace {

// The page that makeWorkbookPage hands out. The formula bar is bound to the sheet's grid, so it
// shows and edits the grid's current cell, and its name box is hidden.
class SheetAndFormulaBar final : public WorkbookPage {
public:
    SheetAndFormulaBar(std::function<void()> edited, std::function<void(const QString& cell)> circularReference)
        : m_sheet(new spreadsheet::SpreadSheet), m_formulaBar(new spreadsheet::FormulaBar)
    {
        m_sheet->setSheetTabsVisible(false);
        m_formulaBar->setNameBoxVisible(false);
        m_formulaBar->setGrid(m_sheet->grid());
        // The sheet is the connection's context object, so the callback is dropped when the sheet
        // is destroyed. The connection is direct, so `edited` runs inside the edit's own call.
        QObject::connect(m_sheet, &spreadsheet::SpreadSheet::cellEdited, m_sheet, std::move(edited));
        // Queued: what it shows comes after the edit has returned, not inside it.
        QObject::connect(m_sheet, &spreadsheet::SpreadSheet::circularReference, m_sheet,
                         std::move(circularReference), Qt::QueuedConnection);
    }

    QWidget* sheet() const override { return m_sheet; }
    QWidget* formulaBar() const override { return m_formulaBar; }

    void loadFromFile(const QString& path) override
    {
        m_sheet->loadFromFile(path);
        // The tabs are hidden again after each load, so the page stays without sheet tabs whatever
        // the load did with them.
        m_sheet->setSheetTabsVisible(false);
    }

    void saveToFile(const QString& path) override
    {
        // The cell being typed in is committed first, so its text is in the workbook that gets
        // saved, as WorkbookPage::saveToFile promises.
        m_sheet->grid()->commitEdit();
        m_sheet->saveToFile(path);
    }

private:
    // Owned by the window they are placed in.
    spreadsheet::SpreadSheet* m_sheet;
    spreadsheet::FormulaBar* m_formulaBar;
};

} // namespace

LUMORA_MODULE_ENTRY const SpreadsheetModule& lumora_spreadsheet_module()
{
    // A function-local static is built once, at the first call, and every later call returns that
    // same table. The lambda captures nothing, so it converts to the function-pointer field.
    static const SpreadsheetModule module{
        [](std::function<void()> edited, std::function<void(const QString& cell)> circularReference)
            -> std::unique_ptr<WorkbookPage> {
            return std::make_unique<SheetAndFormulaBar>(std::move(edited), std::move(circularReference));
        },
        &TExcelFrm::Open,
        &ShowCircularReference,
    };
    return module;
}
