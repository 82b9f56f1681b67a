/*
 * Lists the View tab's items: three large zoom buttons, and a Freeze Panes Menu item whose four
 * commands (Freeze Panes, Unfreeze Panes, Freeze Top Row, Freeze First Column) point to it through
 * .menu.
 */
#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"

using enum RibbonKind;

QList<RibbonItem> ViewTabItems(TExcelFrm& window)
{
    Q_UNUSED(window);
    // The menu item is named FreezePanesMenu so its name differs from the FreezePanes command
    // beneath it, although both show the caption Freeze Panes.
    return {
        {.tab = "View", .group = "Zoom", .name = "ZoomOut", .caption = "Zoom Out", .icon = "actions/zoom-out", .large = true, .enabled = Unbuilt},
        {.tab = "View", .group = "Zoom", .name = "ZoomIn", .caption = "Zoom In", .icon = "actions/zoom-in", .large = true, .enabled = Unbuilt},
        {.tab = "View", .group = "Zoom", .name = "Zoom100", .caption = "100%", .icon = "actions/zoom-original", .large = true, .enabled = Unbuilt},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezePanesMenu", .caption = "Freeze Panes", .icon = "actions/view-split-top-bottom",
         .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezePanes", .caption = "Freeze Panes", .menu = "FreezePanesMenu"},
        {.tab = "View", .group = "Freeze Panes", .name = "UnfreezePanes", .caption = "Unfreeze Panes", .menu = "FreezePanesMenu"},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezeTopRow", .caption = "Freeze Top Row", .menu = "FreezePanesMenu"},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezeFirstColumn", .caption = "Freeze First Column", .menu = "FreezePanesMenu"},
    };
}
