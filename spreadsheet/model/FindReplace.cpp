/*
 * Finds and replaces text in a workbook's cells using spreadsheet wildcards. SearchPattern turns
 * the find-what text into one regular expression, which both matching and replacing use.
 * CellFinder walks the rows of each searched sheet through visitCells, taking the sheets
 * sheetsSearched gives, and matches each cell's input or shown text. findNext stops at the first
 * match and wraps round to where it began, while findAll and replaceAll collect every match.
 * Replacing always reads and writes the cells' input, going through setInput so that an array
 * formula over several cells is rewritten as a whole from its first cell.
 */
#include "spreadsheet/model/FindReplace.h"

#include "spreadsheet/model/SpreadsheetError.h"

#include <QUndoStack>

#include <algorithm>

namespace spreadsheet {

namespace {

// The regular expression of a find-what text: "*" and "?" are wildcards unless "~"
// precedes them; everything else, "~" before another character included, is literal.
QString WildcardExpression(const QString& what)
{
    // Built character by character, escaping each literal character so that regular-expression
    // signs in the find-what text match as themselves: "a~*b*" gives "a\*b.*", and "~x" keeps its
    // "~" as a literal.
    QString expression;
    for (qsizetype i = 0; i < what.size(); ++i) {
        const QChar c = what[i];
        if (c == u'~' && i + 1 < what.size() && QStringView(u"*?~").contains(what[i + 1])) {
            expression += QRegularExpression::escape(what[++i]);
        } else if (c == u'*') {
            if (!expression.endsWith(QStringLiteral(".*")))   // "**" is "*", and backtracks less
                expression += QStringLiteral(".*");
        } else if (c == u'?') {
            expression += u'.';
        } else {
            expression += QRegularExpression::escape(c);
        }
    }
    return expression;
}

// (row, column) bounds for visitCells. (MaxRows, 0) compares after any cell whose row is below
// MaxRows, so as the excluded end it takes in the rest of the sheet.
constexpr std::pair<int, int> kSheetStart{0, 0};
constexpr std::pair<int, int> kSheetEnd{MaxRows, 0};

} // namespace

// An empty text is recorded apart because its expression would match every text.
SearchPattern::SearchPattern(const QString& what, bool matchCase, bool matchWholeCell)
    : m_empty(what.isEmpty())
{
    const QString expression = WildcardExpression(what);
    // Dot matches line breaks as well, so "?" and "*" also match across a line break inside a
    // cell.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (!matchCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    // A whole-cell search anchors the expression at both ends, so "a*" then matches "abc" but not
    // "xabc".
    m_expression = QRegularExpression(matchWholeCell ? QRegularExpression::anchoredPattern(expression) : expression,
                                      options);
}

bool SearchPattern::matches(const QString& text) const
{
    return !m_empty && m_expression.match(text).hasMatch();
}

QString SearchPattern::replaced(const QString& text, const QString& with) const
{
    if (m_empty)
        return text;
    QString result;
    qsizetype copiedTo = 0;
    // Each match's text is swapped for `with`, and copiedTo is where the last kept match ended.
    // Replacing "*" in "abc" with "Z": the match 0..3 gives "Z", the empty match at 3 is skipped,
    // and the result is "Z". For the empty text, the empty match at 0 is kept, so the result is
    // `with`.
    for (QRegularExpressionMatchIterator it = m_expression.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // "*" also matches the nothing after a match; that is not one more.
        if (match.capturedLength() == 0 && match.capturedStart() > 0)
            continue;
        result += QStringView(text).mid(copiedTo, match.capturedStart() - copiedTo);
        result += with;
        copiedTo = match.capturedEnd();
    }
    // The text after the last match, or all of it when nothing matched.
    result += QStringView(text).mid(copiedTo);
    return result;
}

CellFinder::CellFinder(Workbook& workbook, const FindOptions& options)
    : m_workbook(workbook), m_options(options), m_pattern(options.what, options.matchCase, options.matchWholeCell)
{
}

QString CellFinder::searchedText(const CellPosition& cell) const
{
    return m_options.inFormulas ? m_workbook.cellInput(cell.sheet, cell.row, cell.column)
                                : m_workbook.displayText(cell.sheet, cell.row, cell.column);
}

std::vector<int> CellFinder::sheetsSearched(int sheet) const
{
    // Indices come in ascending order, which findNext rotates. A sheet that is not a worksheet is
    // never taken, not even `sheet`, so the list can lack the sheet searched from.
    std::vector<int> sheets;
    for (int index = 0; index < m_workbook.sheetCount(); ++index) {
        const Sheet& candidate = m_workbook.sheet(index);
        // The sheet searched from is the one shown, whatever its state.
        if (candidate.isWorksheet()
            && (index == sheet || (m_options.wholeWorkbook && candidate.state() == SheetState::Visible)))
            sheets.push_back(index);
    }
    return sheets;
}

template <typename Visit>
void CellFinder::visitCells(int sheet, std::pair<int, int> begin, std::pair<int, int> end, const Visit& visit) const
{
    // lower_bound needs the rows sorted by index; walking starts at the first row whose index is
    // at or after begin.first.
    const std::vector<Row>& rows = m_workbook.sheet(sheet).rows();
    auto row = std::lower_bound(rows.begin(), rows.end(), begin.first,
                                [](const Row& r, int index) { return r.index < index; });
    for (; row != rows.end(); ++row) {
        for (const Cell& cell : row->cells) {
            const std::pair<int, int> at{row->index, cell.column};
            // Cells before `begin` in its row are passed over, as are cells of type Empty whose
            // formula is 0.
            if (at < begin || (cell.type == CellType::Empty && cell.formula == 0))
                continue;
            // Stopping at the first cell at or past `end` relies on the cells of each row being in
            // column order.
            if (at >= end || visit(CellPosition{sheet, at.first, at.second}))
                return;
        }
    }
}

std::optional<CellPosition> CellFinder::findNext(const CellPosition& from) const
{
    std::optional<CellPosition> found;
    // Returns true once a match is found, which stops visitCells.
    const auto matches = [&](const CellPosition& cell) {
        if (m_pattern.matches(searchedText(cell)))
            found = cell;
        return found.has_value();
    };
    // (row, column + 1) is the excluded end of the last pass, so `from` itself is looked at last.
    const std::pair<int, int> after{from.row, from.column + 1};
    std::vector<int> sheets = sheetsSearched(from.sheet);
    // From the sheet searched from round to the one before it, then back to `from`.
    const auto start = std::find(sheets.begin(), sheets.end(), from.sheet);
    // Sheets [0, 2, 3] searched from sheet 2 become [2, 3, 0]. When the sheet of `from` is not in
    // the list, start is the end and nothing rotates, so every sheet is searched from its top and
    // no last pass follows.
    std::rotate(sheets.begin(), start == sheets.end() ? sheets.begin() : start, sheets.end());
    for (const int sheet : sheets) {
        visitCells(sheet, sheet == from.sheet ? after : kSheetStart, kSheetEnd, matches);
        if (found)
            return found;
    }
    // `start` still tells whether from.sheet was in the list: the rotation moves the elements, not
    // the iterator's position.
    if (start != sheets.end())
        visitCells(from.sheet, kSheetStart, after, matches);
    return found;
}

std::vector<CellPosition> CellFinder::findAll(int sheet) const
{
    std::vector<CellPosition> found;
    for (const int searched : sheetsSearched(sheet)) {
        // The visitor returns false so that every cell is visited.
        visitCells(searched, kSheetStart, kSheetEnd, [&](const CellPosition& cell) {
            if (m_pattern.matches(searchedText(cell)))
                found.push_back(cell);
            return false;
        });
    }
    return found;
}

bool CellFinder::replace(const CellPosition& cell, const QString& with)
{
    // Matching uses the input here even when the options search shown values.
    const QString input = m_workbook.cellInput(cell.sheet, cell.row, cell.column);
    if (!m_pattern.matches(input))
        return false;
    const QString replaced = m_pattern.replaced(input, with);
    // A replacement that leaves the input as it was counts as no change, and nothing is written.
    if (replaced == input)
        return false;
    const CellRange range = m_workbook.formulaRange(cell.sheet, cell.row, cell.column);
    // The write goes to the first cell of the cell's formula range, or to the cell itself when
    // that range is empty, so setInput takes its array branch instead of returning false for a
    // later cell.
    setInput({cell.sheet, range.isEmpty() ? cell.row : range.firstRow, range.isEmpty() ? cell.column : range.firstColumn}, replaced);
    return true;
}

bool CellFinder::setInput(const CellPosition& cell, const QString& input)
{
    const CellRange range = m_workbook.formulaRange(cell.sheet, cell.row, cell.column);
    // A range of one cell counts as a single cell.
    const bool severalCells = range.lastRow > range.firstRow || range.lastColumn > range.firstColumn;
    // Single cells, data tables and input without a leading "=" go to setCellInput.
    if (!severalCells || m_workbook.isDataTable(cell.sheet, cell.row, cell.column) || !input.startsWith(u'=')) {
        m_workbook.setCellInput(cell.sheet, cell.row, cell.column, input);   // refused for part of a range
        return true;
    }
    // The other cells of the array return false without writing, since the call for the first cell
    // rewrites all of them.
    if (cell.row != range.firstRow || cell.column != range.firstColumn)
        return false;
    // The formula is handed over without its leading "=".
    m_workbook.setArrayFormula(cell.sheet, range, input.mid(1));
    return true;
}

int CellFinder::replaceAll(int sheet, const QString& with)
{
    // Every new input is worked out before the first is set: the calculation that follows
    // each edit changes values, not inputs, but the cells are read as they were found.
    std::vector<std::pair<CellPosition, QString>> changes;
    // Cells are matched on their input, as in replace.
    for (const int searched : sheetsSearched(sheet)) {
        visitCells(searched, kSheetStart, kSheetEnd, [&](const CellPosition& cell) {
            const QString input = m_workbook.cellInput(cell.sheet, cell.row, cell.column);
            if (m_pattern.matches(input)) {
                QString replaced = m_pattern.replaced(input, with);
                if (replaced != input)
                    changes.emplace_back(cell, std::move(replaced));
            }
            return false;
        });
    }
    // When no cell would change, 0 is returned and no undo macro is begun.
    if (changes.empty())
        return 0;
    // Refused before the first change, so that nothing is left half replaced.
    for (const auto& [cell, input] : changes) {
        // Throws at the first locked cell of a protected sheet, naming it and its sheet.
        if (m_workbook.isCellProtected(cell.sheet, cell.row, cell.column))
            throw SpreadsheetError(QObject::tr("Nothing was replaced: the cell %1 is locked on the protected sheet \"%2\".")
                                       .arg(CellReference(cell.row, cell.column), m_workbook.sheet(cell.sheet).name()));
        const CellRange range = m_workbook.formulaRange(cell.sheet, cell.row, cell.column);
        // For a cell of a range over several cells that is a data table, or whose new input has
        // lost its "=", setInput would go to setCellInput, which refuses part of a range. For
        // example, an array over A1:B2 whose "=X*2" would become "Y".
        if ((range.lastRow > range.firstRow || range.lastColumn > range.firstColumn)
            && (m_workbook.isDataTable(cell.sheet, cell.row, cell.column) || !input.startsWith(u'=')))
            throw SpreadsheetError(QObject::tr("Nothing was replaced: the cell %1 of the sheet \"%2\" is part of the cells "
                                               "%3, whose formula changes only as a whole.")
                                       .arg(CellReference(cell.row, cell.column), m_workbook.sheet(cell.sheet).name(),
                                            RangeReference(range)));
    }
    QUndoStack& undo = *m_workbook.undoStack();
    // All the setInput calls share one macro, so one undo reverts every cell.
    undo.beginMacro(QObject::tr("Replace All"));
    for (const auto& [cell, input] : changes)
        setInput(cell, input);
    undo.endMacro();
    // Counts every changed cell, each cell of an array formula included, though only its first
    // cell writes.
    return int(changes.size());
}

} // namespace spreadsheet
