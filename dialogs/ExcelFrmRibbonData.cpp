#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"

using enum RibbonKind;

QList<RibbonItem> DataTabItems(TExcelFrm& window)
{
    Q_UNUSED(window);
    return {
        {.tab = "Data", .group = "Sort Filter", .name = "SortAscending", .caption = "Sort A to Z", .icon = "actions/view-sort-ascending", .enabled = Unbuilt},
        {.tab = "Data", .group = "Sort Filter", .name = "SortDescending", .caption = "Sort Z to A", .icon = "actions/view-sort-descending", .enabled = Unbuilt},
        {.tab = "Data", .group = "Grouping", .name = "Group", .caption = "Group", .icon = "actions/view-group", .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Data", .group = "Grouping", .name = "GroupColumns", .caption = "Group Columns", .menu = "Group"},
        {.tab = "Data", .group = "Grouping", .name = "GroupRows", .caption = "Group Rows", .menu = "Group"},
        {.tab = "Data", .group = "Grouping", .name = "Ungroup", .caption = "Ungroup", .icon = "actions/format-remove-node", .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Data", .group = "Grouping", .name = "UngroupColumns", .caption = "Ungroup Columns", .menu = "Ungroup"},
        {.tab = "Data", .group = "Grouping", .name = "UngroupRows", .caption = "Ungroup Rows", .menu = "Ungroup"},
    };
}
