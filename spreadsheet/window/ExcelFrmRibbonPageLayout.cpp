/*
 * Builds the Page Layout tab: galleries for margins, orientation and paper size, and menus for
 * print area and page breaks. Gallery choices go through the window's ChangePageSetup, with a name
 * and a callback that edits one field of the PageSetup. The Custom Margins and More Paper Sizes
 * entries open the full page-setup editor, and the rest forward to window methods.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/view/PageLayout.h"
#include "spreadsheet/window/ExcelFrmU.h"

using enum RibbonKind;
using spreadsheet::PageMargins;
using spreadsheet::PageSetup;

namespace {

// The margins gallery, in inches: left, right, top, bottom, header, footer.
const std::pair<QString, PageMargins> kMargins[] = {
    {QStringLiteral("Normal"), {0.7, 0.7, 0.75, 0.75, 0.3, 0.3}},
    {QStringLiteral("Wide"), {1, 1, 1, 1, 0.5, 0.5}},
    {QStringLiteral("Narrow"), {0.25, 0.25, 0.75, 0.75, 0.3, 0.3}},
};

// The size gallery lists the common paper sizes, which come first.
constexpr std::size_t kGalleryPaperSizes = 10;

} // namespace

// The galleries hold names only; each choose callback turns the picked index back into a value
// from the same table the names came from.
QList<RibbonItem> PageLayoutTabItems(TExcelFrm& window)
{
    QStringList margins, paperSizes;
    // Margin names are added in table order, so gallery entry 2 is Narrow and kMargins[2] supplies
    // its numbers.
    for (const auto& [name, inches] : kMargins)
        margins << name;
    // Lists only the first kGalleryPaperSizes entries of PaperSizes, in their stored order.
    for (std::size_t i = 0; i < kGalleryPaperSizes; ++i)
        paperSizes << spreadsheet::PaperSizes().at(i).name;
    return {
        {.tab = "Page Layout", .group = "Page Setup", .name = "Margins", .caption = "Margins", .icon = "actions/page-simple",
         .kind = Gallery, .large = true, .entries = margins,
         .choose = [&window](int entry) {
             // Choosing Wide, for example, sets the left and right margins to 1 inch and the
             // header and footer to 0.5.
             window.ChangePageSetup("Margins", [&](PageSetup& setup) { setup.margins = kMargins[entry].second; });
         }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "CustomMargins", .caption = "Custom Margins...", .menu = "Margins",
         .run = [&window] { window.EditPageSetup(); }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "Orientation", .caption = "Orientation", .icon = "actions/object-rotate-right",
         .kind = Gallery, .large = true, .entries = {"Portrait", "Landscape"},
         .choose = [&window](int entry) {
             // Entry 1 is Landscape, so any other entry sets portrait.
             window.ChangePageSetup("Orientation", [&](PageSetup& setup) { setup.landscape = entry == 1; });
         }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "PaperSize", .caption = "Size", .icon = "actions/document-properties",
         .kind = Gallery, .large = true, .entries = paperSizes,
         .choose = [&window](int entry) {
             // The index picked in the gallery is the same index into PaperSizes. The page setup
             // stores the size's number, not its name.
             const int number = spreadsheet::PaperSizes().at(std::size_t(entry)).number;
             window.ChangePageSetup("Paper Size", [&](PageSetup& setup) { setup.paperSize = number; });
         }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "MorePaperSizes", .caption = "More Paper Sizes...", .menu = "PaperSize",
         .run = [&window] { window.EditPageSetup(); }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "PrintArea", .caption = "Print Area", .icon = "actions/transform-crop-and-resize",
         .kind = Menu, .large = true},
        {.tab = "Page Layout", .group = "Page Setup", .name = "SetPrintArea", .caption = "Set Print Area", .menu = "PrintArea",
         .run = [&window] { window.SetPrintArea(); }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "ClearPrintArea", .caption = "Clear Print Area", .menu = "PrintArea",
         .run = [&window] { window.ClearPrintArea(); }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "Breaks", .caption = "Breaks", .icon = "actions/insert-horizontal-rule",
         .kind = Menu, .large = true},
        {.tab = "Page Layout", .group = "Page Setup", .name = "InsertPageBreak", .caption = "Insert Page Break", .menu = "Breaks",
         .run = [&window] { window.InsertPageBreak(); }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "RemovePageBreak", .caption = "Remove Page Break", .menu = "Breaks",
         .run = [&window] { window.RemovePageBreak(); }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "ResetPageBreaks", .caption = "Reset All Page Breaks", .menu = "Breaks",
         .run = [&window] { window.ResetPageBreaks(); }},
        {.tab = "Page Layout", .group = "Page Setup", .name = "PrintTitles", .caption = "Print Titles", .icon = "actions/view-form-table",
         .large = true, .run = [&window] { window.SetPrintTitles(); }},
    };
}
