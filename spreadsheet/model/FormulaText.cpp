/*
 * Reads and rewrites cell references inside formula text. FormulaWordEnd, FormulaQuotedEnd and
 * ParseFormulaReference scan words, quoted text and references. RewriteFormulaReferences walks a
 * formula, copies everything else as written, hands each reference it can read to a callback, and
 * writes the reference back from the parts the callback left. ShiftFormulaReferences,
 * MoveFormulaReferences and MoveCellReferences supply such callbacks: for a formula shifted to
 * another cell, for rows or columns inserted or deleted, and for cells cut and pasted. MoveIndex
 * and MoveSpan compute where a row or column index, or a span of them, ends up.
 */
#include "spreadsheet/model/FormulaText.h"

#include "spreadsheet/model/DefinedNames.h"
#include "spreadsheet/model/Workbook.h"

#include <algorithm>

namespace spreadsheet {

namespace {

bool IsNameCharacter(QChar c)
{
    // Letters and digits of any script count, as do "_", "." and "\".
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

bool IsAsciiLetter(QChar c)
{
    // Column letters are ASCII only, so "É1" is not read as a cell.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

qsizetype FormulaWordEnd(const QString& text, qsizetype at)
{
    // "$B$3+1" read from 0 ends at 4, before the "+".
    while (at < text.size() && (IsNameCharacter(text[at]) || text[at] == u'$'))
        ++at;
    return at;
}

qsizetype FormulaQuotedEnd(const QString& text, qsizetype at)
{
    // text[at] is the opening quote, and a doubled quote inside is stepped over. Returns the index
    // after the closing quote, or the text's size when there is none: "'It''s'!A1" read from 0
    // ends at 7, at the "!".
    const QChar quote = text[at];
    for (++at; at < text.size(); ++at) {
        if (text[at] != quote)
            continue;
        if (at + 1 < text.size() && text[at + 1] == quote)
            ++at;
        else
            return at + 1;
    }
    return text.size();
}

namespace {

// What ParseEnd read: a whole cell, a lone column, a lone row, or nothing usable.
enum class EndKind { None, Cell, Column, Row };

// Reads "$B$3" (a cell), "$B" (a column) or "$3" (a row).
EndKind ParseEnd(QStringView word, ReferenceEnd& end)
{
    // end is reset so that the parts not read stay -1.
    end = {};
    qsizetype at = 0;
    const bool firstDollar = at < word.size() && word[at] == u'$';
    if (firstDollar)
        ++at;
    const qsizetype lettersAt = at;
    int column = 0;
    // At most three letters, read as a base-26 number with A = 1: "B" is 2 and "AA" is 27. A
    // fourth letter is left unread and makes the word no reference.
    while (at < word.size() && IsAsciiLetter(word[at]) && at - lettersAt < 3)
        column = column * 26 + (word[at++].toUpper().unicode() - u'A' + 1);
    const bool hasColumn = at > lettersAt;
    const bool secondDollar = hasColumn && at < word.size() && word[at] == u'$';
    if (secondDollar)
        ++at;
    const qsizetype digitsAt = at;
    qint64 row = 0;
    // At most eight digits are read; any more are left over, and the word is refused.
    while (at < word.size() && word[at].isDigit() && at - digitsAt < 8)
        row = row * 10 + word[at++].digitValue();
    const bool hasRow = at > digitsAt;
    // column and row are still 1-based here, so MaxColumns and MaxRows themselves pass; row "0" is
    // refused.
    if (at != word.size() || column > MaxColumns || (hasRow && (row < 1 || row > MaxRows)))
        return EndKind::None;
    if (hasColumn) {
        end.column = column - 1;
        end.absoluteColumn = firstDollar;
    }
    if (hasRow) {
        end.row = int(row) - 1;
        // A row's "$" is the second one when there is a column, else the first. "$B$3" gives
        // column 1 and row 2, both absolute; "$3" gives only an absolute row 2.
        end.absoluteRow = hasColumn ? secondDollar : firstDollar;
    }
    if (hasColumn && hasRow)
        return EndKind::Cell;
    if (secondDollar)
        return EndKind::None;   // "B$"
    return hasColumn ? EndKind::Column : hasRow ? EndKind::Row : EndKind::None;
}

QString WriteEnd(const ReferenceEnd& end)
{
    // Writes each part the end has, with "$" before the absolute ones; the row goes back to
    // 1-based, so an absolute row 2 writes "$3".
    QString text;
    if (end.column >= 0)
        text += (end.absoluteColumn ? QStringLiteral("$") : QString()) + ColumnName(end.column);
    if (end.row >= 0)
        text += (end.absoluteRow ? QStringLiteral("$") : QString()) + QString::number(end.row + 1);
    return text;
}

} // namespace

bool ParseFormulaReference(const QString& formula, qsizetype at, FormulaReference& reference, qsizetype& end)
{
    // On failure `end` is this word's end, so the caller can copy the word and go on.
    end = FormulaWordEnd(formula, at);
    const EndKind kind = ParseEnd(QStringView(formula).mid(at, end - at), reference.first);
    reference.last = reference.first;
    reference.isRange = false;
    // A word followed by "(" is a function call ("LOG10(") and one followed by "!" is a sheet
    // name, not a reference.
    if (kind == EndKind::None || (end < formula.size() && (formula[end] == u'(' || formula[end] == u'!')))
        return false;
    // A range needs both ends of one kind and no "(" after the second, so "B:D" and "A1:B2" are
    // ranges. In "A1:B" the last end is reset, A1 alone is returned, and `end` stops before the
    // ":".
    if (end < formula.size() && formula[end] == u':') {
        const qsizetype lastEnd = FormulaWordEnd(formula, end + 1);
        if (ParseEnd(QStringView(formula).mid(end + 1, lastEnd - end - 1), reference.last) == kind
            && (lastEnd == formula.size() || formula[lastEnd] != u'(')) {
            reference.isRange = true;
            end = lastEnd;
            return true;
        }
        reference.last = reference.first;
    }
    return kind == EndKind::Cell;   // a lone column or row is a name or a number
}

QString RewriteFormulaReferences(const QString& formula, const std::function<bool(FormulaReference&)>& rewrite)
{
    QString out;
    out.reserve(formula.size());
    qsizetype i = 0;
    while (i < formula.size()) {
        const QChar c = formula[i];
        if (c == u'"' || c == u'[') {
            // Text in double quotes, and anything in square brackets (structured references,
            // another workbook's name), is copied as written. An unclosed bracket copies the rest
            // of the formula.
            const qsizetype end = c == u'"' ? FormulaQuotedEnd(formula, i) : std::min(formula.indexOf(u']', i) + 1, formula.size());
            out += QStringView(formula).mid(i, (end > i ? end : formula.size()) - i);
            i = end > i ? end : formula.size();
            continue;
        }
        // Characters that can start neither a sheet name nor a reference, such as operators, are
        // copied one at a time.
        if (c != u'\'' && c != u'$' && !IsNameCharacter(c)) {
            out += c;
            ++i;
            continue;
        }
        // An optional sheet name, then perhaps a reference.
        FormulaReference reference;
        qsizetype referenceAt = i;
        bool leaveAlone = i > 0 && formula[i - 1] == u']';   // in another workbook
        if (c == u'\'') {
            const qsizetype end = FormulaQuotedEnd(formula, i);
            // Quoted text not followed by "!" is no sheet name and is copied as written.
            if (end >= formula.size() || formula[end] != u'!') {
                out += QStringView(formula).mid(i, end - i);
                i = end;
                continue;
            }
            // The sheet name loses its outer quotes and has its doubled inner ones undoubled:
            // "'It''s'" gives It's.
            reference.sheet = formula.mid(i + 1, end - i - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            // A quoted name holding "[" or ":" names another workbook or several sheets.
            leaveAlone = leaveAlone || reference.sheet.contains(u'[') || reference.sheet.contains(u':');
            referenceAt = end + 1;
        } else {
            const qsizetype end = FormulaWordEnd(formula, i);
            if (end < formula.size() && formula[end] == u'!') {
                reference.sheet = formula.mid(i, end - i);
                referenceAt = end + 1;
            } else if (end < formula.size() && formula[end] == u':') {
                // "Sheet1:Sheet3!A1" names several sheets.
                const qsizetype lastSheetEnd = FormulaWordEnd(formula, end + 1);
                if (lastSheetEnd < formula.size() && formula[lastSheetEnd] == u'!') {
                    leaveAlone = true;
                    referenceAt = lastSheetEnd + 1;
                }
            }
        }
        qsizetype end;
        // Anything that is not a reference, or is left alone, is copied from i through the word at
        // referenceAt, sheet prefix included. Each pass moves i on by at least one character,
        // since a "$" or name character at i starts a word of at least that one character.
        if (!ParseFormulaReference(formula, referenceAt, reference, end) || leaveAlone) {
            out += QStringView(formula).mid(i, end - i);
            i = end;
            continue;
        }
        // The sheet prefix is copied as written, keeping its quoting and case, unless the callback
        // changed the sheet. A changed sheet is quoted anew, and one set to "" drops the prefix.
        const QString sheetAsWritten = reference.sheet;
        const bool kept = rewrite(reference);
        if (reference.sheetDeleted)
            out += QStringLiteral("#REF!");
        else if (reference.sheet != sheetAsWritten)
            out += reference.sheet.isEmpty() ? QString() : QuotedSheetName(reference.sheet) + u'!';
        else
            out += QStringView(formula).mid(i, referenceAt - i);
        // A reference the callback refused becomes "#REF!", after any sheet prefix.
        if (!kept)
            out += QStringLiteral("#REF!");
        else if (reference.isRange)
            out += WriteEnd(reference.first) + u':' + WriteEnd(reference.last);
        else
            out += WriteEnd(reference.first);
        i = end;
    }
    return out;
}

QString ShiftFormulaReferences(const QString& formula, int rows, int columns)
{
    // Shifts the relative parts the end has; false when one leaves the sheet.
    const auto shift = [&](ReferenceEnd& end) {
        bool inside = true;
        // Parts an end lacks (-1) and absolute parts are not shifted. "A1" moved up one row gets
        // row -1 and is refused, while "$A$1" stays.
        if (end.row >= 0 && !end.absoluteRow) {
            end.row += rows;
            inside = end.row >= 0 && end.row < MaxRows;
        }
        if (end.column >= 0 && !end.absoluteColumn) {
            end.column += columns;
            inside = inside && end.column >= 0 && end.column < MaxColumns;
        }
        return inside;
    };
    return RewriteFormulaReferences(formula, [&](FormulaReference& reference) {
        // Both ends are shifted before their results are combined.
        const bool firstInside = shift(reference.first);
        return shift(reference.last) && firstInside;
    });
}

bool MoveIndex(int& index, const RowColumnChange& change)
{
    // Deleting two rows at 5 (count -2): row 4 stays, rows 5 and 6 are deleted, and row 7 becomes
    // 5. Inserting three at 5 moves row 5 to 8. An index pushed past the last row or column is
    // refused.
    if (index < change.at)
        return true;
    if (change.count < 0 && index < change.at - change.count)
        return false;
    index += change.count;
    return index < (change.rows ? MaxRows : MaxColumns);
}

bool MoveSpan(int& first, int& last, const RowColumnChange& change)
{
    // Expects first <= last.
    const int limit = change.rows ? MaxRows : MaxColumns;
    if (last < change.at)
        return true;
    // Inserting moves `first` only when it is at or after `at`, so rows inserted inside the span
    // widen it: 3..8 with two rows inserted at 5 becomes 3..10. `last` is held on the sheet, and
    // the span is refused only when `first` leaves it.
    if (change.count > 0) {
        if (first >= change.at)
            first += change.count;
        last = std::min(last + change.count, limit - 1);
        return first < limit;
    }
    const int kept = change.at - change.count;   // the first row after the deleted ones
    // Deleting two rows at 5 (kept = 7): 5..6 is refused, 3..8 becomes 3..6, 6..9 becomes 5..7,
    // and 3..5 becomes 3..4.
    if (first >= change.at && last < kept)
        return false;
    if (first >= kept)
        first += change.count;
    else
        first = std::min(first, change.at);
    last = last >= kept ? last + change.count : change.at - 1;
    return true;
}

bool MoveRange(CellRange& range, const RowColumnChange& change)
{
    // Only the rows or only the columns of the range move, as the change says.
    return change.rows ? MoveSpan(range.firstRow, range.lastRow, change)
                       : MoveSpan(range.firstColumn, range.lastColumn, change);
}

QString MoveFormulaReferences(const QString& formula, const QString& ownSheet, const QString& changedSheet,
                              const RowColumnChange& change)
{
    return RewriteFormulaReferences(formula, [&](FormulaReference& reference) {
        // A reference without a sheet names the formula's own sheet.
        const QString& sheet = reference.sheet.isEmpty() ? ownSheet : reference.sheet;
        if (sheet.compare(changedSheet, Qt::CaseInsensitive) != 0)
            return true;
        // A pointer to member picks the row part or the column part, so one path serves both kinds
        // of change.
        int ReferenceEnd::*part = change.rows ? &ReferenceEnd::row : &ReferenceEnd::column;
        int& first = reference.first.*part;
        int& last = reference.last.*part;
        if (first < 0)   // whole rows do not move with columns, and the other way round
            return true;
        // A single cell keeps first and last equal, so last copies the moved index.
        if (!reference.isRange) {
            const bool kept = MoveIndex(first, change);
            last = first;
            return kept;
        }
        if (first > last) {   // "A5:A1"
            // Swapping the parts together with their "$" flags turns "A5:A1" into "A1:A5" before
            // MoveSpan, which expects first <= last.
            std::swap(first, last);
            bool ReferenceEnd::*absolute = change.rows ? &ReferenceEnd::absoluteRow : &ReferenceEnd::absoluteColumn;
            std::swap(reference.first.*absolute, reference.last.*absolute);
        }
        return MoveSpan(first, last, change);
    });
}

QString MoveCellReferences(const QString& formula, const QString& ownSheet, const QString& newOwnSheet,
                           const CellMove& move)
{
    const auto sameSheet = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // from and to are the inclusive rectangles of the cells cut and of the cells they land on.
    const CellRange from{move.fromRow, move.fromColumn, move.fromRow + move.rows - 1, move.fromColumn + move.columns - 1};
    const CellRange to{move.toRow, move.toColumn, move.toRow + move.rows - 1, move.toColumn + move.columns - 1};
    // Whole rows and columns lack a part (-1): no rectangle of cells holds them.
    const auto holds = [](const CellRange& range, const FormulaReference& reference) {
        return range.contains(reference.first.row, reference.first.column)
            && range.contains(reference.last.row, reference.last.column);
    };
    return RewriteFormulaReferences(formula, [&](FormulaReference& reference) {
        const QString sheet = reference.sheet.isEmpty() ? ownSheet : reference.sheet;
        QString named = sheet;   // the sheet it names after the move
        bool kept = true;
        // The source is checked first, so a reference inside both rectangles of an overlapping
        // move follows the move. A moved reference shifts by the move's offset, absolute parts
        // too, and names the target sheet.
        if (sameSheet(sheet, move.fromSheet) && holds(from, reference)) {
            for (ReferenceEnd* end : {&reference.first, &reference.last}) {
                end->row += move.toRow - move.fromRow;
                end->column += move.toColumn - move.fromColumn;
            }
            named = move.toSheet;
        } else if (sameSheet(sheet, move.toSheet) && holds(to, reference)) {
            // A reference to cells that the paste overwrote, but that did not move themselves, is
            // refused.
            kept = false;
        }
        // A sheet other than the formula's own is named.
        if (reference.sheet.isEmpty() ? !sameSheet(named, newOwnSheet) : !sameSheet(named, sheet))
            reference.sheet = named;
        return kept;
    });
}

} // namespace spreadsheet
