/*
 * Lists the Review tab's items: a Comments group with a large New Comment button, small Edit,
 * Delete, Previous and Next buttons and a Show/Hide Comments toggle, then a Changes group with
 * large Protect Sheet and Protect Workbook buttons. Every item is marked Unbuilt.
 */
#include "dialogs/ExcelFrmRibbonTabs.h"

#include "dialogs/ExcelFrmU.h"

using enum RibbonKind;

QList<RibbonItem> ReviewTabItems(TExcelFrm& window)
{
    Q_UNUSED(window);
    // Items without .large are small buttons; only the toggle sets .kind, so the others keep
    // RibbonItem's default kind.
    return {
        {.tab = "Review", .group = "Comments", .name = "NewComment", .caption = "New Comment", .icon = "actions/view-conversation-balloon",
         .large = true, .enabled = Unbuilt},
        {.tab = "Review", .group = "Comments", .name = "EditComment", .caption = "Edit Comment", .icon = "actions/document-edit", .enabled = Unbuilt},
        {.tab = "Review", .group = "Comments", .name = "DeleteComments", .caption = "Delete", .icon = "actions/edit-delete", .enabled = Unbuilt},
        {.tab = "Review", .group = "Comments", .name = "PreviousComment", .caption = "Previous", .icon = "actions/go-previous", .enabled = Unbuilt},
        {.tab = "Review", .group = "Comments", .name = "NextComment", .caption = "Next", .icon = "actions/go-next", .enabled = Unbuilt},
        {.tab = "Review", .group = "Comments", .name = "ShowComments", .caption = "Show/Hide Comments", .icon = "actions/view-preview",
         .kind = Toggle, .enabled = Unbuilt},
        {.tab = "Review", .group = "Changes", .name = "ProtectSheet", .caption = "Protect Sheet", .icon = "actions/document-encrypt",
         .large = true, .enabled = Unbuilt},
        {.tab = "Review", .group = "Changes", .name = "ProtectWorkbook", .caption = "Protect Workbook", .icon = "actions/system-lock-screen",
         .large = true, .enabled = Unbuilt},
    };
}
