/*
 * Lists the Insert tab's two large buttons, Picture and Hyperlink, each in its own group and each
 * marked Unbuilt; the window argument is not read.
 */
#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"

using enum RibbonKind;

QList<RibbonItem> InsertTabItems(TExcelFrm& window)
{
    Q_UNUSED(window);
    return {
        {.tab = "Insert", .group = "Illustrations", .name = "InsertPicture", .caption = "Picture", .icon = "actions/insert-image",
         .large = true, .enabled = Unbuilt},
        {.tab = "Insert", .group = "Links", .name = "InsertHyperlink", .caption = "Hyperlink", .icon = "actions/insert-link",
         .large = true, .enabled = Unbuilt},
    };
}
