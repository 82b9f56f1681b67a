/*
 * Builds the File tab of the ribbon as a list of large buttons in two groups, Common and Print.
 * Each item's run callback captures the window by reference and forwards straight to one of its
 * methods, so the window has to outlive the returned items.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/window/ExcelFrmU.h"

using enum RibbonKind;

QList<RibbonItem> FileTabItems(TExcelFrm& window)
{
    // Only tab, group, name, caption, icon, large and run are set here, so every other RibbonItem
    // field keeps its default.
    return {
        {.tab = "File", .group = "Common", .name = "NewWorkbook", .caption = "New", .icon = "actions/document-new",
         .large = true, .run = [&window] { window.NewWorkbook(); }},
        {.tab = "File", .group = "Common", .name = "OpenWorkbook", .caption = "Open", .icon = "actions/document-open",
         .large = true, .run = [&window] { window.OpenWorkbook(); }},
        {.tab = "File", .group = "Common", .name = "SaveWorkbookAs", .caption = "Save As", .icon = "actions/document-save-as",
         .large = true, .run = [&window] { window.SaveWorkbookAs(); }},
        {.tab = "File", .group = "Print", .name = "Print", .caption = "Print", .icon = "actions/document-print",
         .large = true, .run = [&window] { window.PrintSheet(); }},
        {.tab = "File", .group = "Print", .name = "PrintPreview", .caption = "Print Preview", .icon = "actions/document-print-preview",
         .large = true, .run = [&window] { window.PreviewSheet(); }},
        {.tab = "File", .group = "Print", .name = "PageSetup", .caption = "Page Setup", .icon = "actions/document-properties",
         .large = true, .run = [&window] { window.EditPageSetup(); }},
    };
}
