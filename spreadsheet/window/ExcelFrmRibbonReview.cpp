/*
 * Builds the Review tab: comment commands on the grid's current cell or selection, comment
 * navigation across the workbook's sheets, and toggles that protect or unprotect the current sheet
 * or the whole workbook. Small lambdas read the workbook, the current cell and its comment each
 * time they are called, so enabled and checked states follow the live grid. New and Edit share one
 * writer and differ only in when they are enabled. Both protection toggles share one password
 * flow.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/model/SheetMarkup.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/view/SheetOverlay.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"

namespace {

using enum RibbonKind;

// Who writes new comments: the user signed in.
QString CommentAuthor()
{
    // Reads USER and falls back to USERNAME when USER is unset. When the result is empty, new
    // comments are credited to "Author".
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user.isEmpty() ? QStringLiteral("Author") : user;
}

} // namespace

QList<RibbonItem> ReviewTabItems(TExcelFrm& window)
{
    spreadsheet::SpreadSheet& sheet = *window.sheet();
    // Returns the workbook by reference, so calls through it change the sheet's own workbook.
    const auto workbook = [&sheet]() -> spreadsheet::Workbook& { return sheet.workbook(); };
    const auto current = [&sheet] { return std::pair{sheet.grid()->currentRow(), sheet.grid()->currentColumn()}; };
    // Returns null when the current cell has no comment; New and Edit test this to decide whether
    // they are enabled.
    const auto currentComment = [&sheet, workbook, current]() -> const spreadsheet::Comment* {
        const auto [row, column] = current();
        return workbook().sheet(sheet.currentSheet()).commentAt(row, column);
    };
    // New and Edit: the current cell's comment, its author kept when it has one.
    const auto writeComment = [&window, &sheet, workbook, current, currentComment] {
        const spreadsheet::Comment* comment = currentComment();
        // The dialog starts from the existing text, or from empty text for a new comment. An empty
        // optional ends the command, but an empty string is still stored.
        const std::optional<QString> text = window.askForComment(comment ? comment->text.text : QString());
        if (!text)
            return;
        const auto [row, column] = current();
        // An edited comment keeps its author; only a new comment takes CommentAuthor.
        workbook().setComment(sheet.currentSheet(), row, column, comment ? comment->author : CommentAuthor(), {*text, {}});
    };
    const auto goToComment = [&sheet, workbook, current](bool forward) {
        // workbook, current and forward are copied into the callback, so it stays usable after
        // this builder returns.
        return [=, &sheet] {
            const auto [row, column] = current();
            // The next comment may be on another sheet, so that sheet is shown before the grid's
            // current cell is set.
            if (const auto next = spreadsheet::NextComment(workbook(), sheet.currentSheet(), row, column, forward)) {
                sheet.showSheet(next->sheet);
                sheet.grid()->setCurrentCell(next->row, next->column);
            }
        };
    };
    // Checks every sheet, not just the current one, so Previous and Next stay enabled when the
    // only comments are elsewhere.
    const auto hasComments = [workbook] {
        for (int i = 0; i < workbook().sheetCount(); ++i) {
            if (!workbook().sheet(i).comments().empty())
                return true;
        }
        return false;
    };
    const auto sheetProtected = [&sheet, workbook] { return workbook().sheet(sheet.currentSheet()).protection().on; };
    const auto workbookProtected = [workbook] { return workbook().workbookProtection().structure; };
    // Protects, or unprotects with the password asked for when there is one.
    const auto protect = [&window](const QString& what, bool on, const spreadsheet::PasswordHash& password,
                                   const std::function<void(const QString&)>& lock,
                                   const std::function<void(const QString&)>& unlock) {
        // A protected item with an empty password hash is unprotected at once, without a prompt,
        // by passing an empty string.
        if (on && password.isEmpty()) {
            unlock({});
            return;
        }
        // The prompt title names the action and target, such as "Unprotect Sheet". An empty
        // optional leaves protection as it was. Otherwise the answer goes to unlock when
        // protection is on, or to lock when it is off.
        const std::optional<QString> answer = window.askForPassword((on ? QStringLiteral("Unprotect ") : QStringLiteral("Protect ")) + what);
        if (answer)
            on ? unlock(*answer) : lock(*answer);
    };

    return {
        {.tab = "Review", .group = "Comments", .name = "NewComment", .caption = "New Comment", .icon = "actions/view-conversation-balloon",
         .large = true, .run = writeComment, .enabled = [currentComment] { return !currentComment(); }},
        {.tab = "Review", .group = "Comments", .name = "EditComment", .caption = "Edit Comment", .icon = "actions/document-edit",
         .run = writeComment, .enabled = [currentComment] { return currentComment() != nullptr; }},
        {.tab = "Review", .group = "Comments", .name = "DeleteComments", .caption = "Delete", .icon = "actions/edit-delete",
         .run = [&sheet, workbook] { workbook().deleteComments(sheet.currentSheet(), sheet.grid()->selectedRange()); },
         .enabled = [&sheet, workbook] {
             // Delete is enabled only when at least one comment on the current sheet lies inside
             // the selected range.
             const spreadsheet::CellRange range = sheet.grid()->selectedRange();
             const auto& comments = workbook().sheet(sheet.currentSheet()).comments();
             return std::any_of(comments.begin(), comments.end(),
                                [&](const spreadsheet::Comment& c) { return range.contains(c.row, c.column); });
         }},
        {.tab = "Review", .group = "Comments", .name = "PreviousComment", .caption = "Previous", .icon = "actions/go-previous",
         .run = goToComment(false), .enabled = hasComments},
        {.tab = "Review", .group = "Comments", .name = "NextComment", .caption = "Next", .icon = "actions/go-next",
         .run = goToComment(true), .enabled = hasComments},
        {.tab = "Review", .group = "Comments", .name = "ShowComments", .caption = "Show/Hide Comments", .icon = "actions/view-preview",
         .kind = Toggle,
         .run = [&sheet] { sheet.grid()->overlay()->setCommentsShown(!sheet.grid()->overlay()->commentsShown()); },
         .checked = [&sheet] { return sheet.grid()->overlay()->commentsShown(); }},
        {.tab = "Review", .group = "Changes", .name = "ProtectSheet", .caption = "Protect Sheet", .icon = "actions/document-encrypt",
         .kind = Toggle, .large = true,
         .run = [&sheet, workbook, sheetProtected, protect] {
             // The index is read once, so the password lookup and both callbacks act on the same
             // sheet.
             const int index = sheet.currentSheet();
             protect(QStringLiteral("Sheet"), sheetProtected(), workbook().sheet(index).protection().password,
                     [&](const QString& password) { workbook().protectSheet(index, password); },
                     [&](const QString& password) { workbook().unprotectSheet(index, password); });
         },
         .checked = sheetProtected},
        {.tab = "Review", .group = "Changes", .name = "ProtectWorkbook", .caption = "Protect Workbook", .icon = "actions/system-lock-screen",
         .kind = Toggle, .large = true,
         .run = [workbook, workbookProtected, protect] {
             // Follows the same flow for workbook protection: the toggle's state is the structure
             // flag, and the password comes from workbookProtection.
             protect(QStringLiteral("Workbook"), workbookProtected(), workbook().workbookProtection().password,
                     [&](const QString& password) { workbook().protectWorkbook(password); },
                     [&](const QString& password) { workbook().unprotectWorkbook(password); });
         },
         .checked = workbookProtected},
    };
}
