/*
 * Computes where Ctrl with an arrow key lands on a sheet, and whether the caret in a formula being
 * typed can take a reference by pointing. DataEdge gathers the filled, visible cells of the row or
 * column it moves along into an ascending list. It then binary-searches that list for the next
 * filled cell in the step's direction, and hidden lines between two filled cells do not break a
 * block. TakesReference looks only at the characters around the caret.
 */
#include "spreadsheet/model/CellNavigation.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace spreadsheet {

namespace {

bool IsFilled(const Cell* cell)
{
    return cell && (cell->type != CellType::Empty || cell->formula != 0);
}

// The filled cells, not hidden, of a column (`vertical`) or a row: their rows or columns,
// in order.
std::vector<int> FilledCells(const Sheet& sheet, bool vertical, int line)
{
    // DataEdge binary-searches this list, so sheet.rows() and row->cells must come in ascending
    // index; rows missing from sheet.rows() are never listed.
    std::vector<int> filled;
    if (vertical) {
        for (const Row& row : sheet.rows()) {
            if (!row.hidden && IsFilled(sheet.cell(row.index, line)))
                filled.push_back(row.index);
        }
    } else if (const Row* row = sheet.row(line)) {
        for (const Cell& cell : row->cells) {
            if (IsFilled(&cell) && !sheet.isColumnHidden(cell.column))
                filled.push_back(cell.column);
        }
    }
    return filled;
}

} // namespace

std::pair<int, int> DataEdge(const Sheet& sheet, int row, int column, int rowStep, int columnStep)
{
    const bool vertical = rowStep != 0;
    const int step = vertical ? rowStep : columnStep;
    const int at = vertical ? row : column;
    const int size = vertical ? MaxRows : MaxColumns;
    const auto hidden = [&](int index) { return vertical ? sheet.isRowHidden(index) : sheet.isColumnHidden(index); };
    const std::vector<int> filled = FilledCells(sheet, vertical, vertical ? column : row);

    // The filled cell after `from` in the step's direction.
    const auto next = [&](int from) -> std::optional<int> {
        if (step > 0) {
            const auto it = std::upper_bound(filled.begin(), filled.end(), from);
            return it == filled.end() ? std::nullopt : std::optional(*it);
        }
        // Going back, lower_bound finds the first filled index >= from, so the one before it is
        // the last one below from: with filled {2, 5} and from 5, that is 2.
        const auto it = std::lower_bound(filled.begin(), filled.end(), from);
        return it == filled.begin() ? std::nullopt : std::optional(*std::prev(it));
    };
    // Whether only hidden cells lie between `from` and the filled cell `to`.
    const auto adjoins = [&](int from, int to) {
        for (int index = from + step; index != to; index += step) {
            if (!hidden(index))
                return false;
        }
        return true;
    };

    int target = at;
    std::optional<int> following = next(at);
    // With filled rows {2, 3, 4, 8}, all rows visible and a step of +1: from 2 the block walk
    // passes 3 and stops at 4, because rows 5 to 7 are visible and empty. From 4 the second branch
    // jumps to 8, and from 8 the last branch goes to the sheet's last row.
    if (std::binary_search(filled.begin(), filled.end(), at) && following && adjoins(at, *following)) {
        target = *following;
        for (following = next(target); following && adjoins(target, *following); following = next(target))
            target = *following;
    } else if (following) {
        target = *following;
    } else {
        target = step > 0 ? size - 1 : 0;
        // Backs off the edge over hidden lines, stopping at the start when every line between is
        // hidden.
        while (target != at && hidden(target))
            target -= step;
    }
    return vertical ? std::pair{target, column} : std::pair{row, target};
}

bool TakesReference(const QString& text, qsizetype caret)
{
    // An odd count of quotes before the caret puts it inside quoted text.
    if (!text.startsWith(u'=') || caret < 1 || caret > text.size() || text.left(caret).count(u'"') % 2 != 0)
        return false;
    qsizetype before = caret;
    while (text[before - 1].isSpace())
        --before;   // the "=" stops it
    qsizetype after = caret;
    while (after < text.size() && text[after].isSpace())
        ++after;
    static const QString kOperators = QStringLiteral("+-*/^&<>=,;");
    // For "=SUM(A1, " with the caret at the end, spaces are skipped back to "," and after reaches
    // the end, so a reference fits; for "=A1" the previous character is "1", so none does.
    const QChar previous = text[before - 1];
    return (kOperators.contains(previous) || previous == u'(')
        && (after == text.size() || kOperators.contains(text[after]) || text[after] == u')');
}

} // namespace spreadsheet
