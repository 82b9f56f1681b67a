// Row heights, column widths, hidden rows and columns, outline groups and frozen panes:
// the layout of a sheet, which each edit replaces as a whole.
#include "spreadsheet/model/Outline.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <iterator>
#include <set>

namespace spreadsheet {

// The properties of a row that has other than the default ones.
struct Workbook::RowLayout {
    // Only the layout part of a Row. A SheetLayout keeps one solely for rows where isDefault() is
    // false, so a row that has cells but default properties has none.
    int index = 0;
    double height = -1;
    bool hidden = false;
    bool customHeight = false;
    int outlineLevel = 0;
    bool collapsed = false;
    // A negative height stands for the default height. All five properties must be at their
    // defaults for the row to be left out of a layout.
    bool isDefault() const { return height < 0 && !hidden && !customHeight && outlineLevel == 0 && !collapsed; }
    static RowLayout of(const Row& row)
    {
        return {row.index, row.height, row.hidden, row.customHeight, row.outlineLevel, row.collapsed};
    }
    bool operator==(const RowLayout&) const = default;
};

// A whole-sheet snapshot: layoutOf builds one and SetLayoutCommand swaps it in. Two snapshots are
// equal only when every row entry, column span and frozen count match, and setLayout relies on
// that to skip steps that change nothing.
struct Workbook::SheetLayout {
    std::vector<RowLayout> rows;         // sorted by index
    std::vector<ColumnSpan> columns;
    int frozenRows = 0;
    int frozenColumns = 0;
    bool operator==(const SheetLayout&) const = default;
};

// Holds whichever layout is not shown at the moment. Redo and undo both swap it with the sheet's,
// so one code path serves both directions.
class Workbook::SetLayoutCommand final : public QUndoCommand {
public:
    SetLayoutCommand(Workbook& workbook, int sheet, SheetLayout layout, const QString& name)
        : QUndoCommand(name), m_workbook(workbook), m_sheet(sheet), m_other(std::move(layout))
    {
    }
    void redo() override { swap(); }
    void undo() override { swap(); }

private:
    void swap()
    {
        // The live layout is read before apply changes the sheet. It can then be passed as
        // `before`, and afterwards kept as the state the next swap restores.
        SheetLayout current = m_workbook.layoutOf(m_sheet);
        apply(m_other, current);
        m_other = std::move(current);
        emit m_workbook.layoutChanged(m_sheet);
    }

    // Resets every row's layout to the defaults, then writes `layout` back, so rows absent from
    // `layout` end up default. `before` only feeds the edited marks.
    void apply(const SheetLayout& layout, const SheetLayout& before)
    {
        Sheet& sheet = *m_workbook.m_content.sheets.at(std::size_t(m_sheet));
        std::vector<Row>& rows = sheet.m_rows;
        for (Row& row : rows) {
            row.height = -1;
            row.hidden = row.customHeight = row.collapsed = false;
            row.outlineLevel = 0;
        }
        for (const RowLayout& properties : layout.rows) {
            // m_rows must be sorted by index. Inserting at the lower bound keeps it sorted: with
            // rows 2 and 5, a layout for row 4 is inserted before 5.
            auto row = std::lower_bound(rows.begin(), rows.end(), properties.index,
                                        [](const Row& r, int index) { return r.index < index; });
            if (row == rows.end() || row->index != properties.index) {
                row = rows.insert(row, Row{});
                row->index = properties.index;
            }
            row->height = properties.height;
            row->hidden = properties.hidden;
            row->customHeight = properties.customHeight;
            row->outlineLevel = properties.outlineLevel;
            row->collapsed = properties.collapsed;
        }
        // Rows kept only for their layout, with no cells and now default properties, are removed
        // so they don't linger.
        std::erase_if(rows, [](const Row& row) {
            return row.cells.empty() && RowLayout::of(row).isDefault();
        });
        // Saving writes the properties of every row either layout has.
        std::vector<int> touched = sheet.m_rowsWithEditedLayout;
        // The marks cover the rows of both the new and the old layout, so a row whose properties
        // were cleared is still written.
        for (const SheetLayout* each : {&layout, &before}) {
            for (const RowLayout& properties : each->rows)
                touched.push_back(properties.index);
        }
        // Sorting and removing duplicates keeps the marks a sorted set. They only grow, so undoing
        // back to the first layout leaves them in place.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        sheet.m_rowsWithEditedLayout = std::move(touched);
        // These marks likewise only turn on. They are set when this swap changes the columns or
        // frozen panes, and an undo never clears them.
        sheet.m_columnsEdited = sheet.m_columnsEdited || layout.columns != before.columns;
        sheet.m_frozenPanesEdited = sheet.m_frozenPanesEdited || layout.frozenRows != before.frozenRows
                                    || layout.frozenColumns != before.frozenColumns;
        // Columns and frozen counts are replaced whole, with no merging.
        sheet.m_columns = layout.columns;
        sheet.m_frozenRows = layout.frozenRows;
        sheet.m_frozenColumns = layout.frozenColumns;
    }

    Workbook& m_workbook;
    const int m_sheet;
    SheetLayout m_other;
};

// Copies the columns and frozen counts and keeps only rows with non-default properties. Because
// m_rows is sorted, layout.rows comes out sorted as apply expects.
Workbook::SheetLayout Workbook::layoutOf(int sheet) const
{
    const Sheet& shown = this->sheet(sheet);
    SheetLayout layout{{}, shown.m_columns, shown.m_frozenRows, shown.m_frozenColumns};
    for (const Row& row : shown.m_rows) {
        const RowLayout properties = RowLayout::of(row);
        if (!properties.isDefault())
            layout.rows.push_back(properties);
    }
    return layout;
}

// Every layout edit ends here. Sheets that are not worksheets are refused, and a command is pushed
// only when the layout differs, so a no-op edit leaves no undo step. QUndoStack::push runs the
// command's redo, which applies the layout.
void Workbook::setLayout(int sheet, SheetLayout layout, const QString& name)
{
    const Sheet& target = this->sheet(sheet);
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no rows or columns to change.").arg(target.name()));
    if (!(layout == layoutOf(sheet)))
        m_undoStack->push(new SetLayoutCommand(*this, sheet, std::move(layout), name));
}

namespace {

// Rows changed at once: whole columns selected change the rows up to there.
constexpr int kMaxRowsChanged = 65536;

// Changes the properties of rows first..last in `rows` (sorted), adding the rows that
// have none; rows left with the default ones go.
template <typename RowLayout, typename Change>
void ChangeRows(std::vector<RowLayout>& rows, int first, int last, const Change& change)
{
    // Rows are counted from 0, while the message shows them counted from 1.
    if (first < 0 || last < first || last >= MaxRows)
        throw SpreadsheetError(QObject::tr("The sheet has no rows %1 to %2.").arg(first + 1).arg(last + 1));
    // At most 65536 rows change per call. Hiding rows 0 to MaxRows - 1, as a whole selected column
    // does, changes only rows 0 to 65535, and rows below keep their properties.
    last = std::min(last, first + kMaxRowsChanged - 1);
    std::vector<RowLayout> changed;
    auto existing = rows.begin();
    // Walks the sorted rows and the range together. Rows before each index are copied, and at the
    // index the existing row or a fresh default one is changed. `changed` therefore stays sorted,
    // and the rows after the range are appended after the loop.
    for (int index = first; index <= last; ++index) {
        while (existing != rows.end() && existing->index < index)
            changed.push_back(*existing++);
        RowLayout row{index};
        if (existing != rows.end() && existing->index == index)
            row = *existing++;
        change(row);
        changed.push_back(row);
    }
    std::copy(existing, rows.end(), std::back_inserter(changed));
    // Rows the change left at their defaults go; clearing the height of a row with no other
    // properties removes its entry.
    std::erase_if(changed, [](const RowLayout& row) { return row.isDefault(); });
    rows = std::move(changed);
}

// Changes the properties of columns first..last, splitting the spans that reach beyond
// them and filling the gaps between spans.
template <typename Change>
void ChangeColumns(std::vector<ColumnSpan>& columns, int first, int last, const Change& change)
{
    if (first < 0 || last < first || last >= MaxColumns)
        throw SpreadsheetError(QObject::tr("The sheet has no columns %1 to %2.").arg(first + 1).arg(last + 1));
    std::vector<ColumnSpan> changed;
    // The spans must be sorted and must not overlap. `next` moves through the range so that each
    // column in it is changed exactly once, whether it comes from a span or from a gap.
    int next = first;   // the first column of the range not yet changed
    const auto changedSpan = [&](ColumnSpan span, int from, int to) {
        span.first = from;
        span.last = to;
        change(span);
        changed.push_back(span);
    };
    for (const ColumnSpan& span : columns) {
        if (span.last < first || span.first > last) {
            // A span lying past the range gets the range's still-uncovered tail, as a changed
            // default span, pushed first to keep the order.
            if (span.first > last && next <= last) {
                changedSpan(ColumnSpan{}, next, last);
                next = last + 1;
            }
            changed.push_back(span);
            continue;
        }
        const auto part = [&span](int from, int to) {
            ColumnSpan kept = span;
            kept.first = from;
            kept.last = to;
            return kept;
        };
        // A span reaching in from the left keeps its head unchanged; the gap since the last
        // covered column gets a changed default span.
        if (span.first < first)
            changed.push_back(part(span.first, first - 1));
        if (next < span.first)
            changedSpan(ColumnSpan{}, next, span.first - 1);
        // Example: spans [2..4 width 10] and [8..9 hidden], with width 20 set on 3..6. The result
        // is [2..2 w10], [3..4 w20], a gap span [5..6 w20] and [8..9 hidden]. The merge below then
        // joins 3..4 and 5..6.
        changedSpan(span, std::max(span.first, first), std::min(span.last, last));
        next = std::min(span.last, last) + 1;
        if (span.last > last)
            changed.push_back(part(last + 1, span.last));
    }
    if (next <= last)
        changedSpan(ColumnSpan{}, next, last);
    // Spans the change left entirely default are dropped, like default rows in ChangeRows.
    std::erase_if(changed, [](const ColumnSpan& span) {
        return span.width < 0 && !span.hidden && span.format == 0 && span.outlineLevel == 0 && !span.collapsed;
    });
    // Neighbours left alike (ungrouped back to the level of the columns beside) join.
    columns.clear();
    for (const ColumnSpan& span : changed) {
        // Two spans are alike when every property except first and last is equal, and they merge
        // only when they touch.
        const auto alike = [&span](ColumnSpan other) {
            other.first = span.first;
            other.last = span.last;
            return other == span;
        };
        if (!columns.empty() && columns.back().last + 1 == span.first && alike(columns.back()))
            columns.back().last = span.last;
        else
            columns.push_back(span);
    }
}

} // namespace

void Workbook::setRowHeights(int sheet, int first, int last, double points)
{
    SheetLayout layout = layoutOf(sheet);
    ChangeRows(layout.rows, first, last, [&](RowLayout& row) {
        // A negative height restores the default and clears customHeight. Other heights are
        // clamped to 0 to 409 points and marked custom.
        row.height = points < 0 ? -1 : std::clamp(points, 0.0, 409.0);
        row.customHeight = points >= 0;
    });
    setLayout(sheet, std::move(layout), tr("Row Height"));
}

void Workbook::setRowsHidden(int sheet, int first, int last, bool hidden)
{
    SheetLayout layout = layoutOf(sheet);
    ChangeRows(layout.rows, first, last, [&](RowLayout& row) { row.hidden = hidden; });
    setLayout(sheet, std::move(layout), hidden ? tr("Hide Rows") : tr("Unhide Rows"));
}

void Workbook::setColumnWidths(int sheet, int first, int last, double characters)
{
    SheetLayout layout = layoutOf(sheet);
    ChangeColumns(layout.columns, first, last,
                  [&](ColumnSpan& span) { span.width = characters < 0 ? -1 : std::clamp(characters, 0.0, 255.0); });
    setLayout(sheet, std::move(layout), tr("Column Width"));
}

void Workbook::setColumnsHidden(int sheet, int first, int last, bool hidden)
{
    SheetLayout layout = layoutOf(sheet);
    ChangeColumns(layout.columns, first, last, [&](ColumnSpan& span) { span.hidden = hidden; });
    setLayout(sheet, std::move(layout), hidden ? tr("Hide Columns") : tr("Unhide Columns"));
}

namespace {

constexpr int kMaxOutlineLevel = 7;

// Raises or lowers an outline level by one; grouping beyond the deepest level is refused.
int GroupedLevel(int level, bool group)
{
    // Grouping at level 7 throws. Since only the copied layout was changed, the throw leaves the
    // sheet and the undo stack untouched. Ungrouping at level 0 stays at 0.
    if (group && level >= kMaxOutlineLevel)
        throw SpreadsheetError(QObject::tr("Rows and columns can be grouped at most %1 levels deep.").arg(kMaxOutlineLevel));
    return std::max(0, level + (group ? 1 : -1));
}

} // namespace

void Workbook::groupRows(int sheet, int first, int last, bool group)
{
    SheetLayout layout = layoutOf(sheet);
    ChangeRows(layout.rows, first, last, [&](RowLayout& row) { row.outlineLevel = GroupedLevel(row.outlineLevel, group); });
    setLayout(sheet, std::move(layout), group ? tr("Group Rows") : tr("Ungroup Rows"));
}

void Workbook::groupColumns(int sheet, int first, int last, bool group)
{
    SheetLayout layout = layoutOf(sheet);
    ChangeColumns(layout.columns, first, last,
                  [&](ColumnSpan& span) { span.outlineLevel = GroupedLevel(span.outlineLevel, group); });
    setLayout(sheet, std::move(layout), group ? tr("Group Columns") : tr("Ungroup Columns"));
}

namespace {

// Gives the layout's rows (columns) the hidden and collapsed flags that `change` gives
// their outline, one run of adjoining alike lines at a time.
template <typename Layout, typename Change>
void ChangeOutline(Layout& layout, const Sheet& sheet, bool columns, const Change& change)
{
    // Compares the outline lines before and after `change`. A missing index counts as a default
    // OutlineLine, so lines added or removed by the change are both caught.
    const OutlineLines before = columns ? ColumnOutline(sheet) : RowOutline(sheet);
    OutlineLines after = before;
    change(after);
    const auto lineIn = [](const OutlineLines& lines, int index) {
        const auto line = lines.find(index);
        return line == lines.end() ? OutlineLine{} : line->second;
    };
    // A std::set gives the indexes in ascending order, which lets adjoining changed lines form
    // runs.
    std::set<int> indexes;
    for (const OutlineLines& lines : {std::cref(before), std::cref(after)}) {
        for (const auto& entry : lines)
            indexes.insert(entry.first);
    }
    struct Run {
        int first, last;
        OutlineLine line;
    };
    std::vector<Run> runs;
    for (const int index : indexes) {
        const OutlineLine line = lineIn(after, index);
        if (line == lineIn(before, index))
            continue;
        const auto alike = [&line](const OutlineLine& other) {
            return other.hidden == line.hidden && other.collapsed == line.collapsed;
        };
        if (!runs.empty() && runs.back().last + 1 == index && alike(runs.back().line))
            runs.back().last = index;
        else
            runs.push_back({index, index, line});
    }
    for (const Run& run : runs) {
        // This generic lambda serves both RowLayout and ColumnSpan. Each run is one ChangeRows
        // call, so it is subject to the 65536-row cap.
        const auto flags = [&run](auto& properties) {
            properties.hidden = run.line.hidden;
            properties.collapsed = run.line.collapsed;
        };
        if (columns)
            ChangeColumns(layout.columns, run.first, run.last, flags);
        else
            ChangeRows(layout.rows, run.first, run.last, flags);
    }
}

} // namespace

void Workbook::collapseGroup(int sheet, bool columns, const OutlineGroup& group, bool collapse)
{
    SheetLayout layout = layoutOf(sheet);
    // Only the hidden and collapsed flags change. Outline levels stay as they are, since `flags`
    // sets nothing else.
    ChangeOutline(layout, this->sheet(sheet), columns,
                  [&](OutlineLines& lines) { SetCollapsed(lines, group, collapse); });
    setLayout(sheet, std::move(layout), collapse ? tr("Collapse Group") : tr("Expand Group"));
}

void Workbook::showOutlineLevel(int sheet, bool columns, int level)
{
    SheetLayout layout = layoutOf(sheet);
    ChangeOutline(layout, this->sheet(sheet), columns, [&](OutlineLines& lines) { ShowOutlineLevel(lines, level); });
    setLayout(sheet, std::move(layout), tr("Show Outline Level %1").arg(level));
}

void Workbook::freezePanes(int sheet, int rows, int columns)
{
    SheetLayout layout = layoutOf(sheet);
    // Counts are clamped to the sheet. The step's name follows the requested counts, so zero or
    // negative values unfreeze.
    layout.frozenRows = std::clamp(rows, 0, MaxRows - 1);
    layout.frozenColumns = std::clamp(columns, 0, MaxColumns - 1);
    setLayout(sheet, std::move(layout), rows > 0 || columns > 0 ? tr("Freeze Panes") : tr("Unfreeze Panes"));
}

} // namespace spreadsheet
