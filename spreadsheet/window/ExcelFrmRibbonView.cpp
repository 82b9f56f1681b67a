/*
 * Builds the View tab's ribbon items: three zoom commands and a Freeze Panes menu holding four
 * commands. Each command comes from a small factory lambda that captures the window's sheet and
 * does its work only when the item runs.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <algorithm>

using enum RibbonKind;

QList<RibbonItem> ViewTabItems(TExcelFrm& window)
{
    spreadsheet::SpreadSheet& sheet = *window.sheet();
    // zoom(step) makes a command that reads the grid's zoom when it runs. A step of 0 resets the
    // zoom to 100; any other step adds that many percent, kept within 10 to 400. So zoom 15 minus
    // 10 gives 10, and zoom 395 plus 10 gives 400.
    const auto zoom = [&sheet](int step) {
        return [&sheet, step] {
            spreadsheet::SheetGrid& grid = *sheet.grid();
            grid.setZoom(step == 0 ? 100 : std::clamp(grid.zoom() + step, 10, 400));
        };
    };
    // Freezes the rows above and the columns left of the cell (rows, columns).
    const auto freeze = [&sheet](const std::function<std::pair<int, int>()>& at) {
        return [&sheet, at] {
            // at() is called when the command runs, so FreezePanes takes the cell that is current
            // at the click, not when the list was built; (0, 0) removes the freeze.
            const auto [rows, columns] = at();
            sheet.workbook().freezePanes(sheet.currentSheet(), rows, columns);
        };
    };
    const auto current = [&sheet] { return std::pair{sheet.grid()->currentRow(), sheet.grid()->currentColumn()}; };
    // FreezePanesMenu has no run of its own; the four items that name it in .menu appear inside
    // it.
    return {
        {.tab = "View", .group = "Zoom", .name = "ZoomOut", .caption = "Zoom Out", .icon = "actions/zoom-out", .large = true,
         .run = zoom(-10)},
        {.tab = "View", .group = "Zoom", .name = "ZoomIn", .caption = "Zoom In", .icon = "actions/zoom-in", .large = true,
         .run = zoom(+10)},
        {.tab = "View", .group = "Zoom", .name = "Zoom100", .caption = "100%", .icon = "actions/zoom-original", .large = true,
         .run = zoom(0)},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezePanesMenu", .caption = "Freeze Panes", .icon = "actions/view-split-top-bottom",
         .kind = Menu, .large = true},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezePanes", .caption = "Freeze Panes", .menu = "FreezePanesMenu",
         .run = freeze(current)},
        {.tab = "View", .group = "Freeze Panes", .name = "UnfreezePanes", .caption = "Unfreeze Panes", .menu = "FreezePanesMenu",
         .run = freeze([] { return std::pair{0, 0}; })},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezeTopRow", .caption = "Freeze Top Row", .menu = "FreezePanesMenu",
         .run = freeze([] { return std::pair{1, 0}; })},
        {.tab = "View", .group = "Freeze Panes", .name = "FreezeFirstColumn", .caption = "Freeze First Column", .menu = "FreezePanesMenu",
         .run = freeze([] { return std::pair{0, 1}; })},
    };
}
