/*
 * Lists the Page Layout tab's items, all in the Page Setup group. Margins, Orientation and Size
 * are Gallery items whose entries are their choices, while Print Area and Breaks are Menu items.
 * Each entry whose .menu holds another item's name (Margins, PaperSize, PrintArea, Breaks) belongs
 * under that item and sets no icon, size or Unbuilt flag of its own. Print Titles is a plain large
 * button.
 */
#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"

using enum RibbonKind;

QList<RibbonItem> PageLayoutTabItems(TExcelFrm& window)
{
    // The window is not consulted, so every window gets the same list.
    Q_UNUSED(window);
    // The link from child to parent is only the string in .menu, which must equal the parent's
    // .name exactly, so renaming a parent such as PaperSize means changing its children's .menu
    // too.
    return {
        {.tab = "Page Layout", .group = "Page Setup", .name = "Margins", .caption = "Margins", .icon = "actions/page-simple",
         .kind = Gallery, .large = true, .enabled = Unbuilt, .entries = {"Normal", "Wide", "Narrow"}},
        {.tab = "Page Layout", .group = "Page Setup", .name = "CustomMargins", .caption = "Custom Margins...", .menu = "Margins"},
        {.tab = "Page Layout", .group = "Page Setup", .name = "Orientation", .caption = "Orientation", .icon = "actions/object-rotate-right",
         .kind = Gallery, .large = true, .enabled = Unbuilt, .entries = {"Portrait", "Landscape"}},
        {.tab = "Page Layout", .group = "Page Setup", .name = "PaperSize", .caption = "Size", .icon = "actions/document-properties",
         .kind = Gallery, .large = true, .enabled = Unbuilt,
         .entries = {"Letter", "Tabloid", "Legal", "Statement", "Executive", "A3", "A4", "A5", "B4 (JIS)", "B5 (JIS)"}},
        {.tab = "Page Layout", .group = "Page Setup", .name = "MorePaperSizes", .caption = "More Paper Sizes...", .menu = "PaperSize"},
        {.tab = "Page Layout", .group = "Page Setup", .name = "PrintArea", .caption = "Print Area", .icon = "actions/transform-crop-and-resize",
         .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Page Layout", .group = "Page Setup", .name = "SetPrintArea", .caption = "Set Print Area", .menu = "PrintArea"},
        {.tab = "Page Layout", .group = "Page Setup", .name = "ClearPrintArea", .caption = "Clear Print Area", .menu = "PrintArea"},
        {.tab = "Page Layout", .group = "Page Setup", .name = "Breaks", .caption = "Breaks", .icon = "actions/insert-horizontal-rule",
         .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Page Layout", .group = "Page Setup", .name = "InsertPageBreak", .caption = "Insert Page Break", .menu = "Breaks"},
        {.tab = "Page Layout", .group = "Page Setup", .name = "RemovePageBreak", .caption = "Remove Page Break", .menu = "Breaks"},
        {.tab = "Page Layout", .group = "Page Setup", .name = "ResetPageBreaks", .caption = "Reset All Page Breaks", .menu = "Breaks"},
        {.tab = "Page Layout", .group = "Page Setup", .name = "PrintTitles", .caption = "Print Titles", .icon = "actions/view-form-table",
         .large = true, .enabled = Unbuilt},
    };
}
