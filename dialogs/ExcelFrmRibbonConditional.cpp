/*
 * Lists the Home tab's Conditional Formatting items as ribbon descriptions with no actions
 * attached. A large top-level menu holds four galleries of preset names, a New Rule entry, a Clear
 * Rules submenu and a Manage Rules entry, and each nested item names its parent through .menu.
 * Each gallery is followed by its own More Rules... entry, and every child appears after its
 * parent in the list.
 */
#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"

using enum RibbonKind;

// Builds a new list on each call. The window parameter is never read, since no item here carries a
// .run.
QList<RibbonItem> ConditionalFormattingItems(TExcelFrm& window)
{
    Q_UNUSED(window);
    // Designated initializers must follow RibbonItem's declaration order, so a field added to an
    // entry has to keep the order seen here: tab, group, name, caption, icon, kind, with the
    // remaining fields after kind. Only the top ConditionalFormatting menu is marked Unbuilt. Each
    // .menu string repeats a parent's .name; for example, ClearRulesSelected and ClearRulesSheet
    // both hang under ClearRules.
    return {
        {.tab = "Home", .group = "Conditional Formatting", .name = "ConditionalFormatting", .caption = "Conditional Formatting",
         .icon = "actions/view-statistics", .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Home", .group = "Conditional Formatting", .name = "TopBottomRules", .caption = "Top/Bottom Rules", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"Top 10 Items", "Top 10%", "Bottom 10 Items", "Bottom 10%", "Above Average", "Below Average"}},
        {.tab = "Home", .group = "Conditional Formatting", .name = "TopBottomMoreRules", .caption = "More Rules...", .menu = "TopBottomRules"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "DataBars", .caption = "Data Bars", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"Blue Gradient", "Green Gradient", "Red Gradient", "Orange Gradient", "Light Blue Gradient",
                     "Purple Gradient", "Blue Solid", "Green Solid", "Red Solid", "Orange Solid", "Light Blue Solid",
                     "Purple Solid"}},
        {.tab = "Home", .group = "Conditional Formatting", .name = "DataBarsMoreRules", .caption = "More Rules...", .menu = "DataBars"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ColorScales", .caption = "Color Scales", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"Green - Yellow - Red", "Red - Yellow - Green", "Green - White - Red", "Red - White - Green",
                     "Blue - White - Red", "Red - White - Blue", "White - Red", "Red - White", "Green - White",
                     "White - Green", "Green - Yellow", "Yellow - Green"}},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ColorScalesMoreRules", .caption = "More Rules...", .menu = "ColorScales"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "IconSets", .caption = "Icon Sets", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"3 Arrows (Colored)", "3 Arrows (Gray)", "4 Arrows (Colored)", "4 Arrows (Gray)",
                     "5 Arrows (Colored)", "5 Arrows (Gray)", "3 Traffic Lights (Unrimmed)", "3 Traffic Lights (Rimmed)",
                     "3 Signs", "4 Traffic Lights", "Red To Black", "3 Symbols (Circled)", "3 Symbols (Uncircled)",
                     "3 Flags", "3 Stars", "4 Ratings", "5 Quarters", "5 Ratings", "5 Boxes"}},
        {.tab = "Home", .group = "Conditional Formatting", .name = "IconSetsMoreRules", .caption = "More Rules...", .menu = "IconSets"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "NewRule", .caption = "New Rule...", .icon = "actions/list-add",
         .menu = "ConditionalFormatting"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ClearRules", .caption = "Clear Rules", .icon = "actions/edit-clear",
         .kind = Menu, .menu = "ConditionalFormatting"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ClearRulesSelected", .caption = "Clear Rules from Selected Cells", .menu = "ClearRules"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ClearRulesSheet", .caption = "Clear Rules from Entire Sheet", .menu = "ClearRules"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ManageRules", .caption = "Manage Rules...", .icon = "actions/configure",
         .menu = "ConditionalFormatting"},
    };
}
