/*
 * Builds the Data tab's sort and grouping items. Sort commands call sortSelection through Guarded,
 * so a failure is shown in an error box. Each grouping command passes a rows-or-columns flag and a
 * group-or-ungroup flag to GroupSelected; for example, Ungroup Rows is group(true, false).
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SelectionCommands.h"
#include "spreadsheet/window/SpreadSheet.h"

using enum RibbonKind;
using spreadsheet::SortOrder;

QList<RibbonItem> DataTabItems(TExcelFrm& window)
{
    // Sorts the selection's table by the current cell's column; what cannot be sorted is
    // told in an error box.
    const auto sort = [&window](SortOrder order) {
        // `window` is held by reference and must outlive the item; the order is copied into the
        // command.
        return [&window, order] { window.Guarded([&] { window.sheet()->sortSelection(order); }); };
    };
    // Groups (or ungroups) the selection's rows or columns one level.
    const auto group = [&window](bool rows, bool grouped) {
        // The first flag picks rows (true) or columns, the second grouping (true) or ungrouping.
        return [&window, rows, grouped] { GroupSelected(*window.sheet(), rows, grouped); };
    };
    // Group and Ungroup are Menu items with no run of their own; their commands name them in
    // `menu`.
    return {
        {.tab = "Data", .group = "Sort Filter", .name = "SortAscending", .caption = "Sort A to Z", .icon = "actions/view-sort-ascending",
         .run = sort(SortOrder::Ascending)},
        {.tab = "Data", .group = "Sort Filter", .name = "SortDescending", .caption = "Sort Z to A", .icon = "actions/view-sort-descending",
         .run = sort(SortOrder::Descending)},
        {.tab = "Data", .group = "Grouping", .name = "Group", .caption = "Group", .icon = "actions/view-group", .kind = Menu, .large = true},
        {.tab = "Data", .group = "Grouping", .name = "GroupColumns", .caption = "Group Columns", .menu = "Group", .run = group(false, true)},
        {.tab = "Data", .group = "Grouping", .name = "GroupRows", .caption = "Group Rows", .menu = "Group", .run = group(true, true)},
        {.tab = "Data", .group = "Grouping", .name = "Ungroup", .caption = "Ungroup", .icon = "actions/format-remove-node", .kind = Menu, .large = true},
        {.tab = "Data", .group = "Grouping", .name = "UngroupColumns", .caption = "Ungroup Columns", .menu = "Ungroup", .run = group(false, false)},
        {.tab = "Data", .group = "Grouping", .name = "UngroupRows", .caption = "Ungroup Rows", .menu = "Ungroup", .run = group(true, false)},
    };
}
