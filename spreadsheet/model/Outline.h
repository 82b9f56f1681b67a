#pragma once

#include <map>
#include <vector>

// The outline of a sheet's rows or columns: the groups that their outline levels make and
// what collapsing and expanding them hides and shows. As the file keeps it, a collapsed
// group has its rows (columns) hidden and the flag "collapsed" on the row (column) after
// it, the one that sums it up.

namespace spreadsheet {

class Sheet;

// What the outline knows of one row or column.
struct OutlineLine {
    int level = 0;             // how many groups hold it, 0-7
    bool hidden = false;
    bool collapsed = false;    // the group that ends before it is collapsed
    bool operator==(const OutlineLine&) const = default;
};
// The rows or columns that have other than the default, by index.
using OutlineLines = std::map<int, OutlineLine>;

OutlineLines RowOutline(const Sheet& sheet);
OutlineLines ColumnOutline(const Sheet& sheet);

// A group: rows or columns first..last, `level` deep (1: outermost).
struct OutlineGroup {
    int first = 0;
    int last = 0;
    int level = 1;
    bool operator==(const OutlineGroup&) const = default;
};

// Every group: at each level, each run of adjoining lines at least that deep. Sorted by
// first line, outer groups before the inner ones they hold.
std::vector<OutlineGroup> OutlineGroups(const OutlineLines& lines);
// The deepest level; 0 without groups.
int OutlineDepth(const OutlineLines& lines);

bool IsCollapsed(const OutlineLines& lines, const OutlineGroup& group);
// Collapsing hides the group's lines and flags the line after it. Expanding clears the
// flag and shows its lines, but for those of the inner groups still collapsed.
void SetCollapsed(OutlineLines& lines, const OutlineGroup& group, bool collapsed);
// Shows the lines less than `level` deep and collapses every group `level` deep or
// deeper, as the outline's level buttons do (the deepest level + 1 expands all).
void ShowOutlineLevel(OutlineLines& lines, int level);

} // namespace spreadsheet
