/*
 * Describes the Formulas tab's Function Library and Defined Names groups, none of whose items has
 * an action. AutoSum is a gallery of five functions, six large galleries stand for function
 * categories, and a More Functions menu holds three further galleries. Every top-level item is
 * marked Unbuilt, while the three galleries nested under More Functions are not.
 */
#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"

using enum RibbonKind;

// The window parameter is never read, since no item here has a .run, and the list is rebuilt on
// each call.
QList<RibbonItem> FormulasTabItems(TExcelFrm& window)
{
    Q_UNUSED(window);
    // Captions double the ampersand, as in "Date && Time", because Qt text treats a single & as a
    // mnemonic marker and shows && as one &. Only AutoSum lists .entries. The other galleries,
    // top-level and nested alike, are declared without any.
    return {
        {.tab = "Formulas", .group = "Function Library", .name = "AutoSum", .caption = "AutoSum", .icon = "actions/format-list-ordered",
         .kind = Gallery, .large = true, .enabled = Unbuilt, .entries = {"Sum", "Average", "Count Numbers", "Max", "Min"}},
        {.tab = "Formulas", .group = "Function Library", .name = "FinancialFunctions", .caption = "Financial", .icon = "actions/code-function",
         .kind = Gallery, .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Function Library", .name = "LogicalFunctions", .caption = "Logical", .icon = "actions/code-function",
         .kind = Gallery, .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Function Library", .name = "TextFunctions", .caption = "Text", .icon = "actions/code-function",
         .kind = Gallery, .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Function Library", .name = "DateTimeFunctions", .caption = "Date && Time", .icon = "actions/code-function",
         .kind = Gallery, .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Function Library", .name = "LookupFunctions", .caption = "Lookup && Reference", .icon = "actions/code-function",
         .kind = Gallery, .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Function Library", .name = "MathFunctions", .caption = "Math && Trig", .icon = "actions/code-function",
         .kind = Gallery, .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Function Library", .name = "MoreFunctions", .caption = "More Functions", .icon = "actions/code-function",
         .kind = Menu, .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Function Library", .name = "StatisticalFunctions", .caption = "Statistical", .kind = Gallery, .menu = "MoreFunctions"},
        {.tab = "Formulas", .group = "Function Library", .name = "InformationFunctions", .caption = "Information", .kind = Gallery, .menu = "MoreFunctions"},
        {.tab = "Formulas", .group = "Function Library", .name = "CompatibilityFunctions", .caption = "Compatibility", .kind = Gallery, .menu = "MoreFunctions"},
        {.tab = "Formulas", .group = "Defined Names", .name = "NameManager", .caption = "Name Manager", .icon = "actions/view-list-tree",
         .large = true, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Defined Names", .name = "DefineName", .caption = "Define Name", .icon = "actions/list-add", .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Defined Names", .name = "UseInFormula", .caption = "Use in Formula", .icon = "actions/code-context",
         .kind = Gallery, .enabled = Unbuilt},
        {.tab = "Formulas", .group = "Defined Names", .name = "CreateFromSelection", .caption = "Create from Selection",
         .icon = "actions/view-form-table", .enabled = Unbuilt},
    };
}
