/*
 * Rewrites the A1 references in formula text in one left-to-right scan, copying everything else
 * unchanged. Quoted strings, quoted sheet names and bracketed parts are copied whole. A word that
 * does not parse as a reference is copied whole, so its tail is never read as one.
 */
#include "platform/spreadsheet/FormulaText.h"

#include "platform/spreadsheet/Workbook.h"

namespace spreadsheet {

static bool IsNameCharacter(QChar c)
{
    // Characters that may continue a name. A reference must neither follow nor precede one.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

static bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString ShiftFormulaReferences(const QString& formula, int rows, int columns)
{
    QString out;
    out.reserve(formula.size());
    qsizetype i = 0;
    while (i < formula.size()) {
        const QChar c = formula[i];
        // Strings, quoted sheet names and structured references are copied as they are.
        if (c == u'"' || c == u'\'' || c == u'[') {
            // A doubled quote inside quotes, as in 'O''Brien', is an escaped quote and not the
            // end. Brackets have no escape.
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype end = i + 1;
            while (end < formula.size()) {
                if (formula[end] == close) {
                    if (close != u']' && end + 1 < formula.size() && formula[end + 1] == close) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // An unclosed quote or bracket copies the rest of the formula.
            end = std::min(end + 1, formula.size());
            out += QStringView(formula).mid(i, end - i);
            i = end;
            continue;
        }
        // A character that continues a name never starts a reference.
        if (i > 0 && IsNameCharacter(formula[i - 1])) {
            out += c;
            ++i;
            continue;
        }
        // A reference: [$]letters[$]digits, not followed by a name character, "(" or "!".
        qsizetype at = i;
        const bool absoluteColumn = at < formula.size() && formula[at] == u'$';
        if (absoluteColumn)
            ++at;
        const qsizetype lettersAt = at;
        while (at < formula.size() && IsAsciiLetter(formula[at]))
            ++at;
        const qsizetype letters = at - lettersAt;
        const bool absoluteRow = at < formula.size() && formula[at] == u'$';
        if (absoluteRow)
            ++at;
        const qsizetype digitsAt = at;
        while (at < formula.size() && formula[at].isDigit())
            ++at;
        int row = 0, column = 0;
        // A reference needs 1–3 letters, at least one digit, and must not be followed by a name
        // character, "(" or "!". So "LOG10(" and "Sheet1!" are not references, and
        // ParseCellReference must accept the cell as well.
        const bool isReference = letters >= 1 && letters <= 3 && at > digitsAt
            && (at == formula.size() || (!IsNameCharacter(formula[at]) && formula[at] != u'(' && formula[at] != u'!'))
            && ParseCellReference(QStringView(formula).mid(lettersAt, at - lettersAt).toString().remove(u'$'), row, column);
        if (!isReference) {
            // Copy the whole word so that its tail is not mistaken for a reference.
            qsizetype end = i + 1;
            // Copies a whole name, so that in "ABCD1" the part "BCD1" is not taken as a reference.
            if (IsNameCharacter(c) || c == u'$') {
                while (end < formula.size() && IsNameCharacter(formula[end]))
                    ++end;
            }
            out += QStringView(formula).mid(i, end - i);
            i = end;
            continue;
        }
        // Only relative parts move. For example, B2 moved by 1 row and -1 column becomes A3, while
        // $B2 becomes $B3.
        const int newRow = absoluteRow ? row : row + rows;
        const int newColumn = absoluteColumn ? column : column + columns;
        // Rows and columns are zero-based here. A1 moved up a row falls off the sheet, and the
        // whole reference becomes #REF!.
        if (newRow < 0 || newRow >= MaxRows || newColumn < 0 || newColumn >= MaxColumns) {
            out += QStringLiteral("#REF!");
        } else {
            out += (absoluteColumn ? QStringLiteral("$") : QString()) + ColumnName(newColumn)
                   + (absoluteRow ? QStringLiteral("$") : QString()) + QString::number(newRow + 1);
        }
        i = at;
    }
    return out;
}

} // namespace spreadsheet
