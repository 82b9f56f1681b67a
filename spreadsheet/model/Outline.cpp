/*
 * Reads a sheet's row or column outline into a sparse map of the lines that differ from the
 * default. It splits the levels into groups by level, and collapses, expands or shows levels by
 * rewriting the hidden and collapsed flags. A group's collapsed flag is kept on the line just
 * after its last line. Each edit ends by erasing default entries.
 */
#include "spreadsheet/model/Outline.h"

#include "spreadsheet/model/Workbook.h"

#include <algorithm>

namespace spreadsheet {

OutlineLines RowOutline(const Sheet& sheet)
{
    OutlineLines lines;
    for (const Row& row : sheet.rows()) {
        if (row.outlineLevel > 0 || row.hidden || row.collapsed)
            lines[row.index] = {row.outlineLevel, row.hidden, row.collapsed};
    }
    return lines;
}

OutlineLines ColumnOutline(const Sheet& sheet)
{
    OutlineLines lines;
    for (const ColumnSpan& span : sheet.columns()) {
        if (span.outlineLevel == 0 && !span.hidden && !span.collapsed)
            continue;
        // A span stands for several columns, so each column in first..last gets its own entry.
        for (int column = span.first; column <= span.last; ++column)
            lines[column] = {span.outlineLevel, span.hidden, span.collapsed};
    }
    return lines;
}

int OutlineDepth(const OutlineLines& lines)
{
    int depth = 0;
    for (const auto& [index, line] : lines)
        depth = std::max(depth, line.level);
    return depth;
}

std::vector<OutlineGroup> OutlineGroups(const OutlineLines& lines)
{
    std::vector<OutlineGroup> groups;
    const int depth = OutlineDepth(lines);
    for (int level = 1; level <= depth; ++level) {
        bool open = false;
        // Example: levels 2:1, 3:2, 4:2, 5:1 give {2,5,1} at level 1 and {3,4,2} at level 2.
        for (const auto& [index, line] : lines) {
            if (line.level < level) {
                open = false;
            } else if (open && groups.back().last + 1 == index) {
                groups.back().last = index;
            } else {
                groups.push_back({index, index, level});
                open = true;
            }
        }
    }
    // Equal starts put the lower level first, so outer groups precede the inner groups they hold.
    std::sort(groups.begin(), groups.end(),
              [](const OutlineGroup& a, const OutlineGroup& b) { return std::tie(a.first, a.level) < std::tie(b.first, b.level); });
    return groups;
}

bool IsCollapsed(const OutlineLines& lines, const OutlineGroup& group)
{
    const auto after = lines.find(group.last + 1);
    return after != lines.end() && after->second.collapsed;
}

namespace {

void DropDefaults(OutlineLines& lines)
{
    // Writes through operator[] can add all-default entries, and these are erased here.
    std::erase_if(lines, [](const auto& entry) { return entry.second == OutlineLine{}; });
}

} // namespace

void SetCollapsed(OutlineLines& lines, const OutlineGroup& group, bool collapsed)
{
    // Inner groups that stay collapsed keep their lines hidden when this one opens.
    std::vector<OutlineGroup> keptHidden;
    if (!collapsed) {
        for (const OutlineGroup& inner : OutlineGroups(lines)) {
            // The strict < keeps only inner groups whose summary line (last + 1) lies inside this
            // group.
            if (inner.level > group.level && inner.first >= group.first && inner.last < group.last
                && IsCollapsed(lines, inner))
                keptHidden.push_back(inner);
        }
    }
    for (int index = group.first; index <= group.last; ++index) {
        lines[index].hidden = collapsed || std::any_of(keptHidden.begin(), keptHidden.end(), [index](const OutlineGroup& inner) {
                                  return index >= inner.first && index <= inner.last;
                              });
    }
    // A missing entry is created here, and DropDefaults erases it again once it is all default.
    lines[group.last + 1].collapsed = collapsed;
    DropDefaults(lines);
}

void ShowOutlineLevel(OutlineLines& lines, int level)
{
    const std::vector<OutlineGroup> groups = OutlineGroups(lines);
    for (auto& [index, line] : lines) {
        // Lines at level 0 keep their own hidden flag. With level 2, level-1 lines show and deeper
        // lines hide.
        if (line.level > 0)
            line.hidden = line.level >= level;
    }
    for (const OutlineGroup& group : groups)
        lines[group.last + 1].collapsed = group.level >= level;
    DropDefaults(lines);
}

} // namespace spreadsheet
