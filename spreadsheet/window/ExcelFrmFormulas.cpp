// The spreadsheet window's Formulas tab: AutoSum, inserting functions and names into a
// formula, and defined names.

#include "spreadsheet/window/ExcelFrmU.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QLineEdit>
#include <QUndoStack>

// AutoSumFormulas picks the cells to fill for the selection; each result becomes a formula typed
// into its cell.
void TExcelFrm::AutoSum(spreadsheet::AutoSumFunction function)
{
    spreadsheet::SheetGrid& grid = *m_sheet->grid();
    spreadsheet::Workbook& workbook = m_sheet->workbook();
    const spreadsheet::CellRange selection = grid.selectedRange();
    const std::vector<spreadsheet::AutoSumFormula> formulas
        = spreadsheet::AutoSumFormulas(workbook, m_sheet->currentSheet(), selection, function);
    if (formulas.empty()) {
        // A single empty cell is not an error: the function name and "(" are typed into the cell
        // editor so the user enters the arguments.
        if (selection.firstRow != selection.lastRow || selection.firstColumn != selection.lastColumn)
            throw spreadsheet::SpreadsheetError(QStringLiteral("The selection holds no numbers to add up."));
        InsertIntoFormula(spreadsheet::FunctionName(function) + u'(');
        return;
    }
    // Every target cell is checked before any is written, so a protected cell stops the command
    // with nothing changed.
    for (const spreadsheet::AutoSumFormula& formula : formulas)
        workbook.checkUnprotected(m_sheet->currentSheet(), {formula.row, formula.column, formula.row, formula.column});
    // The writes form one macro, so a single undo removes every AutoSum formula.
    workbook.undoStack()->beginMacro(QStringLiteral("AutoSum"));
    for (const spreadsheet::AutoSumFormula& formula : formulas)
        grid.setCellInput(formula.row, formula.column, u'=' + formula.formula);
    workbook.undoStack()->endMacro();
    // With one formula, the current cell moves onto it.
    if (formulas.size() == 1)
        grid.setCurrentCell(formulas.front().row, formulas.front().column);
}

void TExcelFrm::InsertIntoFormula(const QString& text)
{
    spreadsheet::SheetGrid& grid = *m_sheet->grid();
    QLineEdit* editor = grid.cellEditor();
    if (!editor) {
        // Opens the editor on the current cell when none is open; the edit may be refused.
        static_cast<QAbstractItemView&>(grid).edit(grid.currentIndex());
        editor = grid.cellEditor();
        if (!editor)
            return;   // a protected cell: the grid has said why
        // A freshly opened editor is cleared, so the insertion replaces the cell's old content.
        editor->clear();
    }
    // Text not starting with "=" is replaced by "=", so the insertion always lands in a formula.
    if (!editor->text().startsWith(u'='))
        editor->setText(QStringLiteral("="));
    editor->insert(text);
    editor->setFocus();
}

void TExcelFrm::DefineNewName()
{
    spreadsheet::Workbook& workbook = m_sheet->workbook();
    const int sheet = m_sheet->currentSheet();
    spreadsheet::DefinedName start;
    // The new name starts out referring to the selection by an absolute reference.
    start.formula = spreadsheet::AbsoluteReference(workbook, sheet, m_sheet->grid()->selectedRange());
    if (const std::optional<spreadsheet::DefinedName> name = askForDefinedName(start))
        spreadsheet::DefineName(workbook, *name);
}

void TExcelFrm::EditName(const spreadsheet::DefinedName& name)
{
    if (const std::optional<spreadsheet::DefinedName> edited = askForDefinedName(name))
        spreadsheet::DefineName(m_sheet->workbook(), *edited, &name);
}

void TExcelFrm::CreateNamesFromSelection()
{
    const std::optional<spreadsheet::NameLabels> labels = askForNameLabels();
    if (!labels)
        return;
    spreadsheet::Workbook& workbook = m_sheet->workbook();
    const std::vector<spreadsheet::DefinedName> names
        = spreadsheet::NamesFromLabels(workbook, m_sheet->currentSheet(), m_sheet->grid()->selectedRange(), *labels);
    // Raised when NamesFromLabels finds no labels in the selection.
    if (names.empty())
        throw spreadsheet::SpreadsheetError(QStringLiteral("The selection has no labels to name its cells by."));
    // All names are set inside one macro, so a single undo removes them all.
    workbook.undoStack()->beginMacro(QStringLiteral("Create Names"));
    for (const spreadsheet::DefinedName& name : names)
        workbook.setDefinedName(name);
    workbook.undoStack()->endMacro();
}
