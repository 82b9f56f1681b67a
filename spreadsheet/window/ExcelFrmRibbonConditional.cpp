/*
 * Builds the Home tab's Conditional Formatting menu as ribbon items. Galleries add a ready-made
 * rule for the chosen entry, the More Rules and New Rule commands ask for a rule first, two
 * commands clear rules, and Manage Rules opens the rules dialog. Every change except Clear Rules
 * from Entire Sheet and Manage Rules goes through changeRules. changeRules reads the current
 * sheet's formats and the grid selection when the command runs, does nothing on an empty
 * selection, and stores the result as one named step. The lambdas hold `window` and the sheet by
 * reference, so both must outlive the returned items.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/model/ConditionalFormat.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ConditionalRuleFrmU.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"

using enum RibbonKind;
using spreadsheet::ConditionalRule;

QList<RibbonItem> ConditionalFormattingItems(TExcelFrm& window)
{
    // Taken once; the sheet index and selection are read again each time a command runs.
    spreadsheet::SpreadSheet& sheet = *window.sheet();
    // Replaces the shown sheet's rules by what `change` makes of them and the selection, as
    // the step `name`.
    const auto changeRules = [&sheet](const QString& name, const auto& change) {
        spreadsheet::Workbook& workbook = sheet.workbook();
        const spreadsheet::CellRange range = sheet.grid()->selectedRange();
        // With no cells selected, no step is recorded and the rules stay as they are.
        if (range.isEmpty())
            return;
        workbook.setConditionalFormats(sheet.currentSheet(),
                                       change(workbook.sheet(sheet.currentSheet()).conditionalFormats(), range), name);
    };
    // A gallery whose entries add their rule to the selection.
    const auto addRule = [changeRules](ConditionalRule (*rule)(int entry)) {
        return [changeRules, rule](int entry) {
            changeRules(QObject::tr("Conditional Formatting"), [&](const auto& formats, const spreadsheet::CellRange& range) {
                return spreadsheet::WithRule(formats, range, rule(entry));
            });
        };
    };
    // Adds the rule the user makes, starting from `start`, to the selection.
    const auto newRule = [&window, changeRules](ConditionalRule (*start)()) {
        return [&window, changeRules, start] {
            // The rule dialog starts from start() with `editing` false; a cancelled dialog adds
            // nothing, and the selection is read only after the dialog closes.
            if (const std::optional<ConditionalRule> rule = window.askForConditionalRule(start(), false)) {
                changeRules(QObject::tr("Conditional Formatting"), [&](const auto& formats, const spreadsheet::CellRange& range) {
                    return spreadsheet::WithRule(formats, range, *rule);
                });
            }
        };
    };
    const auto manageRules = [&window, &sheet] {
        spreadsheet::Workbook& workbook = sheet.workbook();
        const std::vector<spreadsheet::ConditionalFormat>& formats = workbook.sheet(sheet.currentSheet()).conditionalFormats();
        // The dialog works on a copy; nullopt means it was cancelled.
        const auto managed = window.manageConditionalRules(formats, sheet.grid()->selectedRange());
        // Unchanged rules record no step, so cancelling or editing nothing leaves the undo history
        // as it is.
        if (managed && *managed != formats)
            workbook.setConditionalFormats(sheet.currentSheet(), *managed, QObject::tr("Manage Rules"));
    };
    // Items are in display order; `menu` names the item they appear under, and each More Rules
    // command starts from entry 0 of its gallery.
    return {
        {.tab = "Home", .group = "Conditional Formatting", .name = "ConditionalFormatting", .caption = "Conditional Formatting",
         .icon = "actions/view-statistics", .kind = Menu, .large = true},
        {.tab = "Home", .group = "Conditional Formatting", .name = "TopBottomRules", .caption = "Top/Bottom Rules", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"Top 10 Items", "Top 10%", "Bottom 10 Items", "Bottom 10%", "Above Average", "Below Average"},
         .choose = addRule(&spreadsheet::TopBottomGalleryRule)},
        {.tab = "Home", .group = "Conditional Formatting", .name = "TopBottomMoreRules", .caption = "More Rules...", .menu = "TopBottomRules",
         .run = newRule([] { return spreadsheet::TopBottomGalleryRule(0); })},
        {.tab = "Home", .group = "Conditional Formatting", .name = "DataBars", .caption = "Data Bars", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"Blue Gradient", "Green Gradient", "Red Gradient", "Orange Gradient", "Light Blue Gradient",
                     "Purple Gradient", "Blue Solid", "Green Solid", "Red Solid", "Orange Solid", "Light Blue Solid",
                     "Purple Solid"},
         .choose = addRule(&spreadsheet::DataBarGalleryRule)},
        {.tab = "Home", .group = "Conditional Formatting", .name = "DataBarsMoreRules", .caption = "More Rules...", .menu = "DataBars",
         .run = newRule([] { return spreadsheet::DataBarGalleryRule(0); })},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ColorScales", .caption = "Color Scales", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"Green - Yellow - Red", "Red - Yellow - Green", "Green - White - Red", "Red - White - Green",
                     "Blue - White - Red", "Red - White - Blue", "White - Red", "Red - White", "Green - White",
                     "White - Green", "Green - Yellow", "Yellow - Green"},
         .choose = addRule(&spreadsheet::ColorScaleGalleryRule)},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ColorScalesMoreRules", .caption = "More Rules...", .menu = "ColorScales",
         .run = newRule([] { return spreadsheet::ColorScaleGalleryRule(0); })},
        {.tab = "Home", .group = "Conditional Formatting", .name = "IconSets", .caption = "Icon Sets", .kind = Gallery,
         .menu = "ConditionalFormatting",
         .entries = {"3 Arrows (Colored)", "3 Arrows (Gray)", "4 Arrows (Colored)", "4 Arrows (Gray)",
                     "5 Arrows (Colored)", "5 Arrows (Gray)", "3 Traffic Lights (Unrimmed)", "3 Traffic Lights (Rimmed)",
                     "3 Signs", "4 Traffic Lights", "Red To Black", "3 Symbols (Circled)", "3 Symbols (Uncircled)",
                     "3 Flags", "3 Stars", "4 Ratings", "5 Quarters", "5 Ratings", "5 Boxes"},
         .choose = addRule(&spreadsheet::IconSetGalleryRule)},
        {.tab = "Home", .group = "Conditional Formatting", .name = "IconSetsMoreRules", .caption = "More Rules...", .menu = "IconSets",
         .run = newRule([] { return spreadsheet::IconSetGalleryRule(0); })},
        {.tab = "Home", .group = "Conditional Formatting", .name = "NewRule", .caption = "New Rule...", .icon = "actions/list-add",
         .menu = "ConditionalFormatting", .run = newRule(&NewRuleStart)},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ClearRules", .caption = "Clear Rules", .icon = "actions/edit-clear",
         .kind = Menu, .menu = "ConditionalFormatting"},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ClearRulesSelected", .caption = "Clear Rules from Selected Cells", .menu = "ClearRules",
         .run = [changeRules] {
             changeRules(QObject::tr("Clear Rules"), [](const auto& formats, const spreadsheet::CellRange& range) {
                 // WithoutRulesIn builds the rule list without the rules in the selected cells.
                 return spreadsheet::WithoutRulesIn(formats, range);
             });
         }},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ClearRulesSheet", .caption = "Clear Rules from Entire Sheet", .menu = "ClearRules",
         .run = [&sheet] { sheet.workbook().setConditionalFormats(sheet.currentSheet(), {}, QObject::tr("Clear Rules")); }},
        {.tab = "Home", .group = "Conditional Formatting", .name = "ManageRules", .caption = "Manage Rules...", .icon = "actions/configure",
         .menu = "ConditionalFormatting", .run = manageRules},
    };
}
