/*
 * Describes the Data tab. Two sort buttons sort the selection through the window's sheet, and the
 * large Group and Ungroup menus, both marked Unbuilt, each hold a column entry and a row entry
 * that carry no action.
 */
#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"
#include "platform/spreadsheet/SpreadSheet.h"

using enum RibbonKind;
using spreadsheet::SortOrder;

QList<RibbonItem> DataTabItems(TExcelFrm& window)
{
    // Sorts the selection's table by the current cell's column; what cannot be sorted is
    // told in an error box.
    const auto sort = [&window](SortOrder order) {
        // Each call to sort makes a separate closure with its order fixed by value. The window is
        // held by reference, so the TExcelFrm must outlive every item built here, or a click would
        // reach a destroyed window.
        return [&window, order] { window.Guarded([&] { window.sheet()->sortSelection(order); }); };
    };
    return {
        {.tab = "Data", .group = "Sort Filter", .name = "SortAscending", .caption = "Sort A to Z", .icon = "actions/view-sort-ascending",
         .run = sort(SortOrder::Ascending)},
        {.tab = "Data", .group = "Sort Filter", .name = "SortDescending", .caption = "Sort Z to A", .icon = "actions/view-sort-descending",
         .run = sort(SortOrder::Descending)},
        {.tab = "Data", .group = "Grouping", .name = "Group", .caption = "Group", .icon = "actions/view-group", .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Data", .group = "Grouping", .name = "GroupColumns", .caption = "Group Columns", .menu = "Group"},
        {.tab = "Data", .group = "Grouping", .name = "GroupRows", .caption = "Group Rows", .menu = "Group"},
        {.tab = "Data", .group = "Grouping", .name = "Ungroup", .caption = "Ungroup", .icon = "actions/format-remove-node", .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Data", .group = "Grouping", .name = "UngroupColumns", .caption = "Ungroup Columns", .menu = "Ungroup"},
        {.tab = "Data", .group = "Grouping", .name = "UngroupRows", .caption = "Ungroup Rows", .menu = "Ungroup"},
    };
}
