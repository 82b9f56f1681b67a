/*
 * Builds the Formulas tab, which holds function galleries, a More Functions menu containing three
 * further galleries, and the Defined Names group. Each function gallery takes its entries from the
 * formula library's list for one category. Choosing a function inserts its name and an opening
 * parenthesis into the formula through the window, while choosing a defined name inserts the name
 * alone. The function lists are fixed when the items are built, but the defined-name list is
 * recomputed from the workbook each time it is shown or chosen from.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/formula/FunctionLibrary.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"

using enum RibbonKind;
using spreadsheet::FunctionCategory;

QList<RibbonItem> FormulasTabItems(TExcelFrm& window)
{
    // Builds one function gallery. The category's list is read once here and copied into both the
    // enabled check and the choose callback, so a category with no evaluated functions yields a
    // disabled gallery. For example, choosing entry 2 of ["ABS", "ACOS", "ACOSH"] inserts
    // "ACOSH(".
    const auto gallery = [&window](const QString& name, const QString& caption, FunctionCategory category) {
        const QStringList functions = spreadsheet::EvaluatedFunctions(category);
        return RibbonItem{.tab = "Formulas", .group = "Function Library", .name = name, .caption = caption,
                          .icon = "actions/code-function", .kind = Gallery, .large = true,
                          .enabled = [empty = functions.isEmpty()] { return !empty; }, .entries = functions,
                          .choose = [&window, functions](int entry) { window.InsertIntoFormula(functions.at(entry) + u'('); }};
    };
    // Builds the same gallery, made small and iconless, and attaches it to the More Functions menu
    // item through that item's name.
    const auto moreFunctions = [&](const QString& name, const QString& caption, FunctionCategory category) {
        RibbonItem item = gallery(name, caption, category);
        item.icon.clear();
        item.large = false;
        item.menu = "MoreFunctions";
        return item;
    };
    // Lists the names usable on the current sheet: those that are visible, not built in, and
    // either workbook-wide (sheet below zero) or scoped to the current sheet.
    const auto names = [&window] {
        QStringList listed;
        const spreadsheet::Workbook& workbook = window.sheet()->workbook();
        for (const spreadsheet::DefinedName& name : workbook.definedNames()) {
            // The program's own names (print areas and titles) are no names to use.
            const bool builtIn = name.name.startsWith(QStringLiteral("_xlnm."), Qt::CaseInsensitive);
            if (!name.hidden && !builtIn && (name.sheet < 0 || name.sheet == window.sheet()->currentSheet()))
                listed.append(name.name);
        }
        // Without this, a workbook-wide name and a sheet-scoped name with the same text would
        // appear twice.
        listed.removeDuplicates();
        listed.sort(Qt::CaseInsensitive);
        return listed;
    };

    // AutoSum passes the index of the chosen entry to AutoSumFunction, so the order of its five
    // captions must match that conversion.
    return {
        {.tab = "Formulas", .group = "Function Library", .name = "AutoSum", .caption = "AutoSum", .icon = "actions/format-list-ordered",
         .kind = Gallery, .large = true, .entries = {"Sum", "Average", "Count Numbers", "Max", "Min"},
         .choose = [&window](int entry) { window.AutoSum(spreadsheet::AutoSumFunction(entry)); }},
        gallery("FinancialFunctions", "Financial", FunctionCategory::Financial),
        gallery("LogicalFunctions", "Logical", FunctionCategory::Logical),
        gallery("TextFunctions", "Text", FunctionCategory::Text),
        gallery("DateTimeFunctions", "Date && Time", FunctionCategory::DateTime),
        gallery("LookupFunctions", "Lookup && Reference", FunctionCategory::Lookup),
        gallery("MathFunctions", "Math && Trig", FunctionCategory::MathTrig),
        {.tab = "Formulas", .group = "Function Library", .name = "MoreFunctions", .caption = "More Functions", .icon = "actions/code-function",
         .kind = Menu, .large = true},
        moreFunctions("StatisticalFunctions", "Statistical", FunctionCategory::Statistical),
        moreFunctions("InformationFunctions", "Information", FunctionCategory::Information),
        moreFunctions("CompatibilityFunctions", "Compatibility", FunctionCategory::Compatibility),
        {.tab = "Formulas", .group = "Defined Names", .name = "NameManager", .caption = "Name Manager", .icon = "actions/view-list-tree",
         .large = true, .run = [&window] { window.manageNames(); }},
        {.tab = "Formulas", .group = "Defined Names", .name = "DefineName", .caption = "Define Name", .icon = "actions/list-add",
         .run = [&window] { window.DefineNewName(); }},
        {.tab = "Formulas", .group = "Defined Names", .name = "UseInFormula", .caption = "Use in Formula", .icon = "actions/code-context",
         .kind = Gallery, .enabled = [names] { return !names().isEmpty(); }, .currentEntries = names,
         .choose = [&window, names](int entry) {
             // The list is rebuilt when an entry is chosen rather than captured earlier. An index
             // past its end, as when names were removed after the gallery was filled, inserts
             // nothing.
             const QStringList listed = names();
             if (entry < listed.size())
                 window.InsertIntoFormula(listed.at(entry));
         }},
        {.tab = "Formulas", .group = "Defined Names", .name = "CreateFromSelection", .caption = "Create from Selection",
         .icon = "actions/view-form-table", .run = [&window] { window.CreateNamesFromSelection(); }},
    };
}
