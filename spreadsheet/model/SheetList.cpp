// Inserting, deleting, hiding and showing sheets: each replaces the list of sheets as one
// step, with the defined names and stale results' marks that follow it.
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"

#include <algorithm>
#include <iterator>

namespace spreadsheet {

namespace {

// The formula with its references to the deleted sheet written "#REF!A1".
QString WithoutSheet(const QString& formula, const QString& deleted)
{
    // Marks each reference whose sheet name matches the deleted one, compared without case.
    return RewriteFormulaReferences(formula, [&](FormulaReference& reference) {
        reference.sheetDeleted = reference.sheet.compare(deleted, Qt::CaseInsensitive) == 0;
        return true;
    });
}

} // namespace

int Workbook::insertSheet(int before)
{
    // Structure protection is checked before the place, so a protected workbook refuses even
    // invalid places.
    checkStructureEditable();
    // `before` may equal sheetCount() to append.
    if (before < 0 || before > sheetCount())
        throw SpreadsheetError(tr("A sheet cannot be inserted at place %1.").arg(before + 1));
    auto added = std::make_unique<Sheet>();
    // Picks the lowest free "SheetN" name: with Sheet1 and Sheet3 present, the new sheet is
    // Sheet2.
    for (int number = 1; added->m_name.isEmpty(); ++number) {
        if (const QString name = QStringLiteral("Sheet%1").arg(number); sheetIndex(name) < 0)
            added->m_name = name;
    }
    // A part beside the workbook's that neither the container nor another sheet has;
    // saving makes it.
    const qsizetype slash = m_content.workbookPart.lastIndexOf(u'/');
    // The folder keeps its trailing slash. With no slash, `slash` is -1 and the folder is empty.
    const QString folder = m_content.workbookPart.left(slash + 1);
    for (int number = 1; added->m_partName.isEmpty(); ++number) {
        const QString part = folder + QStringLiteral("worksheets/sheet%1.xml").arg(number);
        // The container's part names are looked up case-folded, and other sheets' parts are
        // compared without case, so "Sheet1.xml" and "sheet1.xml" clash.
        const bool taken = m_content.containerParts.contains(part.toCaseFolded()) || std::any_of(m_content.sheets.begin(), m_content.sheets.end(), [&](const auto& sheet) {
            return sheet->m_partName.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            added->m_partName = part;
    }

    // Every sheet is copied rather than moved, so m_content is untouched until replaceSheets takes
    // the new list.
    std::vector<std::unique_ptr<Sheet>> sheets;
    for (const auto& sheet : m_content.sheets)
        sheets.push_back(std::make_unique<Sheet>(*sheet));
    sheets.insert(sheets.begin() + before, std::move(added));
    // Names local to the sheets after it, and their marks, follow them.
    std::vector<DefinedName> names = m_content.definedNames;
    // Names local to the sheet at `before` or later shift up by one: after an insert at 1, a name
    // on sheet 1 belongs to sheet 2.
    for (DefinedName& name : names) {
        if (name.sheet >= before)
            ++name.sheet;
    }
    auto staleResults = std::make_shared<StaleResults>();
    // Stale-result marks shift the same way as the names.
    for (auto [markSheet, column, row] : *m_content.staleResults)
        staleResults->emplace(markSheet >= before ? markSheet + 1 : markSheet, column, row);
    replaceSheets(tr("Insert Sheet"), std::move(sheets), std::move(names), std::move(staleResults));
    return before;
}

void Workbook::deleteSheet(int index)
{
    checkStructureEditable();
    if (index < 0 || index >= sheetCount())
        throw SpreadsheetError(tr("The workbook has no sheet %1.").arg(index + 1));
    const QString deleted = sheet(index).name();
    // Refuses to delete the last visible sheet.
    checkOtherSheetVisible(index);

    // Formulas that read the sheet get their own text without it, and #REF! as their
    // value until they are calculated.
    std::vector<std::unique_ptr<Sheet>> sheets;
    // The workbook itself is unchanged during this loop. formula() and formulaRange() are
    // therefore asked with the old index `other`.
    for (int other = 0; other < sheetCount(); ++other) {
        if (other == index)
            continue;
        auto copy = std::make_unique<Sheet>(sheet(other));
        std::vector<std::pair<int, int>> changedFormulas;
        for (Row& row : copy->m_rows) {
            for (Cell& cell : row.cells) {
                // A formula index of 0 means the cell has no formula.
                if (cell.formula == 0)
                    continue;
                const QString before = formula(other, row.index, cell.column);
                const QString after = WithoutSheet(before, deleted);
                if (after == before)
                    continue;
                cell.formula = addRewrittenFormula(cell.formula, after, row.index, cell.column,
                                                   formulaRange(other, row.index, cell.column));
                // Rewritten cells show #REF! until they are calculated again.
                cell.type = CellType::Error;
                cell.error = CellError::Ref;
                changedFormulas.emplace_back(row.index, cell.column);
            }
        }
        std::vector<std::pair<int, int>> edited;
        // set_union expects both lists in (row, column) order and keeps one copy of each pair
        // found in both.
        std::set_union(copy->m_editedCells.begin(), copy->m_editedCells.end(), changedFormulas.begin(),
                       changedFormulas.end(), std::back_inserter(edited));
        copy->m_editedCells = std::move(edited);
        sheets.push_back(std::move(copy));
    }

    std::vector<DefinedName> names;
    for (DefinedName name : m_content.definedNames) {
        // Names local to the deleted sheet are dropped; later sheets' names shift down by one and
        // have their references rewritten.
        if (name.sheet == index)
            continue;
        if (name.sheet > index)
            --name.sheet;
        name.formula = WithoutSheet(name.formula, deleted);
        names.push_back(std::move(name));
    }
    auto staleResults = std::make_shared<StaleResults>();
    for (auto [markSheet, column, row] : *m_content.staleResults) {
        // Marks on the deleted sheet go; later ones shift down.
        if (markSheet != index)
            staleResults->emplace(markSheet > index ? markSheet - 1 : markSheet, column, row);
    }
    replaceSheets(tr("Delete Sheet"), std::move(sheets), std::move(names), std::move(staleResults));
}

void Workbook::setSheetHidden(int index, bool hidden)
{
    checkStructureEditable();
    if (index < 0 || index >= sheetCount())
        throw SpreadsheetError(tr("The workbook has no sheet %1.").arg(index + 1));
    // Only hiding needs another visible sheet; unhiding never does.
    if (hidden)
        checkOtherSheetVisible(index);
    const SheetState state = hidden ? SheetState::Hidden : SheetState::Visible;
    // A sheet already in the requested state gives no step. A VeryHidden sheet counts as not
    // visible, so hiding it does nothing, while unhiding makes it Visible.
    if ((sheet(index).state() != SheetState::Visible) == hidden)
        return;
    std::vector<std::unique_ptr<Sheet>> sheets;
    for (const auto& sheet : m_content.sheets)
        sheets.push_back(std::make_unique<Sheet>(*sheet));
    sheets[std::size_t(index)]->m_state = state;
    // Names and stale marks are passed on unchanged, since the order of the sheets stays the same.
    replaceSheets(hidden ? tr("Hide Sheet") : tr("Unhide Sheet"), std::move(sheets), m_content.definedNames,
                  m_content.staleResults);
}

// Throws only when no other sheet is visible and this one is. If this sheet is already hidden,
// removing or hiding it loses no visible sheet.
void Workbook::checkOtherSheetVisible(int index) const
{
    for (int other = 0; other < sheetCount(); ++other) {
        if (other != index && sheet(other).state() == SheetState::Visible)
            return;
    }
    if (sheet(index).state() == SheetState::Visible)
        throw SpreadsheetError(tr("A workbook must keep at least one visible sheet."));
}

} // namespace spreadsheet
