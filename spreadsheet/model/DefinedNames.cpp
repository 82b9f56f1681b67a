/*
 * Validates the names of a workbook's defined names, adds or replaces one as a single undoable
 * step, and proposes names from the label cells of a selection. DefineName runs DefinedNameError
 * along with the scope, clash and formula checks before it touches the undo stack. NamesFromLabels
 * turns each label's displayed text into a valid name through NameOfLabel, which itself relies on
 * DefinedNameError. It then pairs that name with an absolute reference built by AbsoluteReference
 * and QuotedSheetName.
 */
#include "spreadsheet/model/DefinedNames.h"

#include "spreadsheet/model/SpreadsheetError.h"

#include <QCoreApplication>
#include <QUndoStack>
#include <QRegularExpression>

#include <algorithm>

namespace spreadsheet {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("DefinedNames", text);
}

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

// "B3" within the sheet's limits, or a row-and-column reference: "R", "C", "R1C1", "RC2".
bool IsCellReference(const QString& name)
{
    // Matches "R", "C", "RC", "R1C1", "R2" or "C5", in any case.
    static const QRegularExpression rowColumn(QStringLiteral("^(R\\d*C?\\d*|C\\d*)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    int row, column;
    // Upper-cased first, so "b3" is caught as well as "B3".
    return ParseCellReference(name.toUpper(), row, column) || rowColumn.match(name).hasMatch();
}

} // namespace

QString DefinedNameError(const QString& name)
{
    // Checks run in order and the first failing one gives the message, so "1A" reports its start
    // rather than anything later; an empty string means the name is valid.
    if (name.isEmpty())
        return Tr("Enter a name.");
    if (name.size() > 255)
        return Tr("A name holds at most 255 characters.");
    if (!std::all_of(name.begin(), name.end(), IsNameCharacter))
        return Tr("\"%1\" is not a valid name: a name holds letters, digits, \"_\", \".\" and \"\\\" only.").arg(name);
    if (name[0].isDigit() || name[0] == u'.')
        return Tr("\"%1\" is not a valid name: it must start with a letter, \"_\" or \"\\\".").arg(name);
    if (IsCellReference(name))
        return Tr("\"%1\" is not a valid name: it reads as a cell reference.").arg(name);
    return {};
}

void DefineName(Workbook& workbook, const DefinedName& name, const DefinedName* replaced)
{
    if (const QString error = DefinedNameError(name.name); !error.isEmpty())
        throw SpreadsheetError(error);
    // Replacing a name with one of the same key in the same scope, as when only its case changes
    // ("total" to "Total"), is not counted as a clash with itself.
    const bool sameKey = replaced && replaced->sheet == name.sheet
                         && replaced->name.compare(name.name, Qt::CaseInsensitive) == 0;
    if (!sameKey && workbook.definedName(name.name, name.sheet))
        throw SpreadsheetError(Tr("The name \"%1\" already exists in its scope.").arg(name.name));
    if (name.formula.trimmed().isEmpty())
        throw SpreadsheetError(Tr("The name \"%1\" refers to nothing.").arg(name.name));
    // Only -1 and the indexes of existing sheets are accepted as scopes.
    if (name.sheet < -1 || name.sheet >= workbook.sheetCount())
        throw SpreadsheetError(Tr("The name \"%1\" is local to a sheet that does not exist.").arg(name.name));
    // Checked first, so that the step is never left half done.
    workbook.undoStack()->beginMacro(Tr("Define %1").arg(name.name));
    // A name given a new key drops its old entry inside the same macro, so a single undo restores
    // both.
    if (replaced && !sameKey)
        workbook.removeDefinedName(replaced->name, replaced->sheet);
    workbook.setDefinedName(name);
    workbook.undoStack()->endMacro();
}

QString QuotedSheetName(const QString& name)
{
    int row, column;
    // Plain names need no quotes; a name led by a digit, reading as a cell reference, or holding
    // spaces or other signs is quoted with inner quotes doubled: "Q1 Sales" becomes 'Q1 Sales',
    // and "Team's" becomes 'Team''s'.
    const bool plain = !name.isEmpty() && !name[0].isDigit() && !ParseCellReference(name, row, column)
                       && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; });
    return plain ? name : u'\'' + QString(name).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString AbsoluteReference(const Workbook& workbook, int sheet, const CellRange& range)
{
    const auto cell = [](int row, int column) {
        return u'$' + ColumnName(column) + u'$' + QString::number(row + 1);
    };
    // Gives "Sheet1!$B$2:$C$4", or "Sheet1!$B$2" when the range is a single cell; rows are shown
    // 1-based.
    QString reference = QuotedSheetName(workbook.sheet(sheet).name()) + u'!' + cell(range.firstRow, range.firstColumn);
    if (range.lastRow != range.firstRow || range.lastColumn != range.firstColumn)
        reference += u':' + cell(range.lastRow, range.lastColumn);
    return reference;
}

namespace {

// The name a label gives, empty when it gives none.
QString NameOfLabel(const QString& label)
{
    QString name = label.trimmed();
    if (name.isEmpty())
        return {};
    for (QChar& c : name) {
        if (!IsNameCharacter(c))
            c = u'_';
    }
    // A name still invalid after the replacement gets a leading "_": "1st Quarter" becomes
    // "1st_Quarter", then "_1st_Quarter". One still invalid after that, such as one over 255
    // characters, gives no name.
    if (!DefinedNameError(name).isEmpty())
        name.prepend(u'_');
    return DefinedNameError(name).isEmpty() ? name : QString();
}

} // namespace

std::vector<DefinedName> NamesFromLabels(const Workbook& workbook, int sheet, const CellRange& selection,
                                         const NameLabels& labels)
{
    std::vector<DefinedName> names;
    const auto add = [&](int labelRow, int labelColumn, const CellRange& cells) {
        const QString name = NameOfLabel(workbook.displayText(sheet, labelRow, labelColumn));
        if (!name.isEmpty() && !cells.isEmpty())
            names.push_back({name, AbsoluteReference(workbook, sheet, cells)});
    };
    // The label row and column are not part of the named cells; with both kinds on, the corner
    // cell labels nothing.
    const int firstRow = selection.firstRow + (labels.topRow ? 1 : 0);
    const int firstColumn = selection.firstColumn + (labels.leftColumn ? 1 : 0);
    // On A1:C4 with both kinds on, B1 names B2:B4 and C1 names C2:C4, then A2 to A4 name B2:C2 to
    // B4:C4. A selection made of the label row alone leaves empty ranges and so no names.
    if (labels.topRow) {
        for (int column = firstColumn; column <= selection.lastColumn; ++column)
            add(selection.firstRow, column, {firstRow, column, selection.lastRow, column});
    }
    if (labels.leftColumn) {
        for (int row = firstRow; row <= selection.lastRow; ++row)
            add(row, selection.firstColumn, {row, firstColumn, row, selection.lastColumn});
    }
    return names;
}

} // namespace spreadsheet
