/*
 * Builds the Home tab: clipboard, font, border, alignment, merge, cell, hide and editing commands
 * for the window's spreadsheet. Small factory lambdas turn a caption and a parameter into a run
 * callback, which hands the sheet, that caption and the parameter to a selection helper. Accessor
 * lambdas look up the grid, the undo stack, the font and the alignment anew on every call. Toggle
 * items read their checked state from the sheet's current format. An item whose menu field holds
 * another item's name appears inside that item's drop-down.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/window/ExcelFrmRibbon.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SelectionCommands.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QUndoStack>

namespace {

using enum RibbonKind;
using spreadsheet::Border;
using spreadsheet::CellRange;
using spreadsheet::Font;
using spreadsheet::FormatParts;
using spreadsheet::PasteKind;
using spreadsheet::RangeEdges;
using spreadsheet::SpreadSheet;
using Entry = spreadsheet::BorderMenuEntry;
using Horizontal = spreadsheet::Alignment::Horizontal;
using Vertical = spreadsheet::Alignment::Vertical;

} // namespace

// Menu items such as Borders, Merge, Insert, Delete, Format and Clear carry no run of their own;
// their entries name them in menu. HideUnhide is itself a menu, nested inside Format.
QList<RibbonItem> HomeTabItems(TExcelFrm& window)
{
    // The window must already hold a sheet, since it is dereferenced once here. Every callback
    // then refers to this SpreadSheet, which has to outlive the returned items.
    SpreadSheet& sheet = *window.sheet();
    // Fetches the grid at the moment a command runs instead of storing it, so callbacks reach
    // whatever grid the sheet holds at that time.
    const auto grid = [&sheet] { return sheet.grid(); };
    // Looked up on every call for the same reason. Undo and Redo both run and enable through it,
    // so their enabled state follows canUndo and canRedo.
    const auto undo = [&sheet] { return sheet.workbook().undoStack(); };
    // Reads the font of the sheet's current format afresh, so the Bold, Italic, Underline and
    // Strikeout toggles show the state at the time of the query.
    const auto font = [&sheet] { return sheet.currentFormat().font; };
    // Reads the alignment of the current format, which the six alignment toggles and Wrap Text
    // compare against for their checked state.
    const auto alignment = [&sheet] { return sheet.currentFormat().format.alignment; };
    // Makes a run callback for one font style. style points to a bool member of Font, such as
    // &Font::bold, and ToggleFontStyle receives it along with the caption as name.
    const auto toggle = [&sheet](const QString& name, bool Font::*style) {
        return [&sheet, name, style] { ToggleFontStyle(sheet, name, style); };
    };
    // Makes a run callback that applies one fixed Borders menu entry to the selection through
    // SetBorders.
    const auto borders = [&sheet](const QString& name, Entry entry) {
        return [&sheet, name, entry] { SetBorders(sheet, name, entry); };
    };
    // Follows the same pattern for horizontal alignment: the callback carries the target value,
    // such as Horizontal::Center for the Center button.
    const auto alignHorizontally = [&sheet](const QString& name, Horizontal to) {
        return [&sheet, name, to] { AlignHorizontally(sheet, name, to); };
    };
    // Vertical counterpart of the above; Middle Align passes Vertical::Center.
    const auto alignVertically = [&sheet](const QString& name, Vertical to) {
        return [&sheet, name, to] { AlignVertically(sheet, name, to); };
    };
    // step is -1 for Decrease Indent and +1 for Increase Indent.
    const auto indent = [&sheet](const QString& name, int step) { return [&sheet, name, step] { Indent(sheet, name, step); }; };
    // across and center select the merge kind: Merge and Center passes (false, true), Merge Across
    // passes (true, false) and Merge Cells passes (false, false).
    const auto merge = [&sheet](const QString& name, bool across, bool center) {
        return [&sheet, name, across, center] { MergeSelection(sheet, name, across, center); };
    };
    // rows chooses rows over columns, and direction chooses the operation: +1 for the Insert menu
    // entries and -1 for the Delete entries.
    const auto rowsOrColumns = [&sheet](bool rows, int direction) {
        return [&sheet, rows, direction] { InsertOrDeleteSelected(sheet, rows, direction); };
    };
    // rows works as above; hidden is true for the Hide entries and false for the Unhide entries.
    const auto hide = [&sheet](bool rows, bool hidden) { return [&sheet, rows, hidden] { HideSelected(sheet, rows, hidden); }; };
    // Shows the hidden sheet the user picks.
    const auto unhideSheet = [&window, &sheet] {
        // The names are built in the order of the hidden indexes, so the position the user picks
        // maps back through hidden. For example, with sheets 1 and 3 hidden, choosing position 1
        // unhides sheet 3.
        const std::vector<int> hidden = HiddenSheets(sheet.workbook());
        QStringList names;
        for (int index : hidden)
            names << sheet.workbook().sheet(index).name();
        const std::optional<int> chosen = window.askForHiddenSheet(names);
        // An empty answer, or a position outside the list, leaves the workbook untouched.
        if (chosen && *chosen >= 0 && *chosen < int(hidden.size())) {
            sheet.workbook().setSheetHidden(hidden[std::size_t(*chosen)], false);
            sheet.showSheet(hidden[std::size_t(*chosen)]);
        }
    };
    // Opens the color dialog starting from current. An invalid QColor from the dialog changes
    // nothing; otherwise apply writes the color into the FormatParts that FormatSelection hands
    // over under the given name.
    const auto chooseColor = [&window, &sheet](const QString& name, const QColor& current,
                                               const std::function<void(FormatParts&, const QColor&)>& apply) {
        const QColor color = window.askForColor(current);
        if (color.isValid())
            FormatSelection(sheet, name, [&](FormatParts& parts) { apply(parts, color); });
    };

    // Paste is both a menu and a button: clicking it pastes everything, while its three menu
    // entries paste in full or with a chosen PasteKind. FontSize offers kRibbonFontSizes and
    // passes the text it receives to SetFontSize, and the grow and shrink buttons step the size by
    // +1 and -1. Insert Sheet shows the index that insertSheet returns. Unhide Sheet is enabled
    // only while HiddenSheets is non-empty. The AutoFit entries pass the selection's first and
    // last row or column, with false meaning rows and true meaning columns.
    return {
        {.tab = "Home", .group = "Clipboard", .name = "Paste", .caption = "Paste", .icon = "actions/edit-paste",
         .kind = Menu, .large = true, .run = [grid] { grid()->paste(); }},
        {.tab = "Home", .group = "Clipboard", .name = "PasteAll", .caption = "Paste", .icon = "actions/edit-paste", .menu = "Paste",
         .run = [grid] { grid()->paste(); }},
        {.tab = "Home", .group = "Clipboard", .name = "PasteValues", .caption = "Paste Values", .icon = "actions/draw-text", .menu = "Paste",
         .run = [grid] { grid()->paste(PasteKind::Values); }},
        {.tab = "Home", .group = "Clipboard", .name = "PasteFormatting", .caption = "Paste Formatting", .icon = "actions/draw-brush", .menu = "Paste",
         .run = [grid] { grid()->paste(PasteKind::Formatting); }},
        {.tab = "Home", .group = "Clipboard", .name = "Cut", .caption = "Cut", .icon = "actions/edit-cut",
         .run = [grid] { grid()->cut(); }},
        {.tab = "Home", .group = "Clipboard", .name = "Copy", .caption = "Copy", .icon = "actions/edit-copy",
         .run = [grid] { grid()->copy(); }},

        {.tab = "Home", .group = "Font", .name = "FontName", .caption = "Font", .kind = FontName,
         .chooseText = [&sheet](const QString& name) { SetFontName(sheet, name); }},
        {.tab = "Home", .group = "Font", .name = "FontSize", .caption = "Font Size", .kind = FontSize, .entries = kRibbonFontSizes,
         .chooseText = [&sheet](const QString& text) { SetFontSize(sheet, text); }},
        {.tab = "Home", .group = "Font", .name = "GrowFont", .caption = "Increase Font Size", .icon = "actions/format-font-size-more", .iconOnly = true,
         .run = [&sheet] { StepFontSize(sheet, "Increase Font Size", +1); }},
        {.tab = "Home", .group = "Font", .name = "Bold", .caption = "Bold", .icon = "actions/format-text-bold", .kind = Toggle, .iconOnly = true,
         .run = toggle("Bold", &Font::bold), .checked = [font] { return font().bold; }},
        {.tab = "Home", .group = "Font", .name = "Italic", .caption = "Italic", .icon = "actions/format-text-italic", .kind = Toggle, .iconOnly = true,
         .run = toggle("Italic", &Font::italic), .checked = [font] { return font().italic; }},
        {.tab = "Home", .group = "Font", .name = "ShrinkFont", .caption = "Decrease Font Size", .icon = "actions/format-font-size-less", .iconOnly = true,
         .run = [&sheet] { StepFontSize(sheet, "Decrease Font Size", -1); }},
        {.tab = "Home", .group = "Font", .name = "Underline", .caption = "Underline", .icon = "actions/format-text-underline", .kind = Toggle, .iconOnly = true,
         .run = toggle("Underline", &Font::underline), .checked = [font] { return font().underline; }},
        {.tab = "Home", .group = "Font", .name = "Strikeout", .caption = "Strikeout", .icon = "actions/format-text-strikethrough", .kind = Toggle, .iconOnly = true,
         .run = toggle("Strikeout", &Font::strikeOut), .checked = [font] { return font().strikeOut; }},
        {.tab = "Home", .group = "Font", .name = "Borders", .caption = "Borders", .icon = "actions/draw-rectangle", .kind = Menu, .iconOnly = true},
        {.tab = "Home", .group = "Font", .name = "BorderBottom", .caption = "Bottom Border", .menu = "Borders",
         .run = borders("Bottom Border", Entry::Bottom)},
        {.tab = "Home", .group = "Font", .name = "BorderTop", .caption = "Top Border", .menu = "Borders",
         .run = borders("Top Border", Entry::Top)},
        {.tab = "Home", .group = "Font", .name = "BorderLeft", .caption = "Left Border", .menu = "Borders",
         .run = borders("Left Border", Entry::Left)},
        {.tab = "Home", .group = "Font", .name = "BorderRight", .caption = "Right Border", .menu = "Borders",
         .run = borders("Right Border", Entry::Right)},
        {.tab = "Home", .group = "Font", .name = "BorderNone", .caption = "No Border", .menu = "Borders",
         .run = borders("No Border", Entry::None)},
        {.tab = "Home", .group = "Font", .name = "BorderAll", .caption = "All Borders", .menu = "Borders",
         .run = borders("All Borders", Entry::All)},
        {.tab = "Home", .group = "Font", .name = "BorderOutside", .caption = "Outside Borders", .menu = "Borders",
         .run = borders("Outside Borders", Entry::Outside)},
        {.tab = "Home", .group = "Font", .name = "BorderThickBox", .caption = "Thick Box Border", .menu = "Borders",
         .run = borders("Thick Box Border", Entry::ThickBox)},
        {.tab = "Home", .group = "Font", .name = "BorderBottomDouble", .caption = "Bottom Double Border", .menu = "Borders",
         .run = borders("Bottom Double Border", Entry::BottomDouble)},
        {.tab = "Home", .group = "Font", .name = "BorderThickBottom", .caption = "Thick Bottom Border", .menu = "Borders",
         .run = borders("Thick Bottom Border", Entry::ThickBottom)},
        {.tab = "Home", .group = "Font", .name = "BorderTopBottom", .caption = "Top and Bottom Border", .menu = "Borders",
         .run = borders("Top and Bottom Border", Entry::TopAndBottom)},
        {.tab = "Home", .group = "Font", .name = "BorderTopThickBottom", .caption = "Top and Thick Bottom Border", .menu = "Borders",
         .run = borders("Top and Thick Bottom Border", Entry::TopAndThickBottom)},
        {.tab = "Home", .group = "Font", .name = "BorderTopDoubleBottom", .caption = "Top and Double Bottom Border", .menu = "Borders",
         .run = borders("Top and Double Bottom Border", Entry::TopAndDoubleBottom)},
        {.tab = "Home", .group = "Font", .name = "MoreBorders", .caption = "More Borders...", .menu = "Borders",
         .run = [&window, &sheet] {
             // More Borders opens a dialog seeded by ChoiceOfBorders for the selection on the
             // current sheet; an empty optional from the dialog changes nothing.
             const CellRange range = sheet.grid()->selectedRange();
             if (const std::optional<BorderChoice> choice
                 = window.askForBorders(ChoiceOfBorders(sheet.workbook(), sheet.currentSheet(), range))) {
                 // The choice is copied into the callback. SetBorders calls that callback with a
                 // Border and its RangeEdges, and the callback passes both, together with the
                 // choice, to ApplyBorderChoice.
                 SetBorders(sheet, "Borders", [choice = *choice](Border& b, const RangeEdges& e) { ApplyBorderChoice(choice, b, e); });
             }
         }},
        {.tab = "Home", .group = "Font", .name = "FillColor", .caption = "Fill Color", .icon = "actions/format-fill-color", .iconOnly = true,
         .run = [&sheet, chooseColor] {
             // Starts the dialog from the current fill's foreground color.
             chooseColor("Fill Color", sheet.currentFormat().fill.foreground, [](FormatParts& parts, const QColor& color) {
                 // A solid fill uses the chosen color as its foreground and leaves the background
                 // as a default-constructed, invalid QColor.
                 parts.fill = {QStringLiteral("solid"), color, QColor()};
             });
         }},
        {.tab = "Home", .group = "Font", .name = "FontColor", .caption = "Font Color", .icon = "actions/format-text-color", .iconOnly = true,
         .run = [font, chooseColor] {
             // Follows the same flow for text: the dialog starts at the current font color, and
             // only that color is replaced.
             chooseColor("Font Color", font().color, [](FormatParts& parts, const QColor& color) { parts.font.color = color; });
         }},

        {.tab = "Home", .group = "Alignment", .name = "AlignTop", .caption = "Top Align", .icon = "actions/align-vertical-top", .kind = Toggle, .iconOnly = true,
         .run = alignVertically("Top Align", Vertical::Top), .checked = [alignment] { return alignment().vertical == Vertical::Top; }},
        {.tab = "Home", .group = "Alignment", .name = "AlignLeft", .caption = "Align Left", .icon = "actions/format-justify-left", .kind = Toggle, .iconOnly = true,
         .run = alignHorizontally("Align Left", Horizontal::Left), .checked = [alignment] { return alignment().horizontal == Horizontal::Left; }},
        {.tab = "Home", .group = "Alignment", .name = "DecreaseIndent", .caption = "Decrease Indent", .icon = "actions/format-indent-less", .iconOnly = true, .run = indent("Decrease Indent", -1)},
        {.tab = "Home", .group = "Alignment", .name = "AlignMiddle", .caption = "Middle Align", .icon = "actions/align-vertical-center", .kind = Toggle, .iconOnly = true,
         .run = alignVertically("Middle Align", Vertical::Center), .checked = [alignment] { return alignment().vertical == Vertical::Center; }},
        {.tab = "Home", .group = "Alignment", .name = "AlignCenter", .caption = "Center", .icon = "actions/format-justify-center", .kind = Toggle, .iconOnly = true,
         .run = alignHorizontally("Center", Horizontal::Center), .checked = [alignment] { return alignment().horizontal == Horizontal::Center; }},
        {.tab = "Home", .group = "Alignment", .name = "IncreaseIndent", .caption = "Increase Indent", .icon = "actions/format-indent-more", .iconOnly = true, .run = indent("Increase Indent", +1)},
        {.tab = "Home", .group = "Alignment", .name = "AlignBottom", .caption = "Bottom Align", .icon = "actions/align-vertical-bottom", .kind = Toggle, .iconOnly = true,
         .run = alignVertically("Bottom Align", Vertical::Bottom), .checked = [alignment] { return alignment().vertical == Vertical::Bottom; }},
        {.tab = "Home", .group = "Alignment", .name = "AlignRight", .caption = "Align Right", .icon = "actions/format-justify-right", .kind = Toggle, .iconOnly = true,
         .run = alignHorizontally("Align Right", Horizontal::Right), .checked = [alignment] { return alignment().horizontal == Horizontal::Right; }},
        {.tab = "Home", .group = "Alignment", .name = "WrapText", .caption = "Wrap Text", .icon = "actions/format-justify-fill", .kind = Toggle,
         .run = [&sheet] { ToggleWrapText(sheet); },
         .checked = [alignment] { return alignment().wrapText; }},
        {.tab = "Home", .group = "Alignment", .name = "Merge", .caption = "Merge", .icon = "actions/edit-table-cell-merge", .kind = Menu},
        {.tab = "Home", .group = "Alignment", .name = "MergeAndCenter", .caption = "Merge and Center", .menu = "Merge",
         .run = merge("Merge and Center", false, true)},
        {.tab = "Home", .group = "Alignment", .name = "MergeAcross", .caption = "Merge Across", .menu = "Merge",
         .run = merge("Merge Across", true, false)},
        {.tab = "Home", .group = "Alignment", .name = "MergeCells", .caption = "Merge Cells", .menu = "Merge",
         .run = merge("Merge Cells", false, false)},
        {.tab = "Home", .group = "Alignment", .name = "UnmergeCells", .caption = "Unmerge Cells", .icon = "actions/edit-table-cell-split", .menu = "Merge",
         .run = [&sheet] { sheet.workbook().unmergeCells(sheet.currentSheet(), sheet.grid()->selectedRange()); }},

        {.tab = "Home", .group = "Cells", .name = "Insert", .caption = "Insert", .icon = "actions/edit-table-insert-row-above", .kind = Menu},
        {.tab = "Home", .group = "Cells", .name = "InsertRows", .caption = "Insert Sheet Rows", .icon = "actions/edit-table-insert-row-above", .menu = "Insert",
         .run = rowsOrColumns(true, +1)},
        {.tab = "Home", .group = "Cells", .name = "InsertColumns", .caption = "Insert Sheet Columns", .icon = "actions/edit-table-insert-column-left", .menu = "Insert",
         .run = rowsOrColumns(false, +1)},
        {.tab = "Home", .group = "Cells", .name = "InsertSheet", .caption = "Insert Sheet", .icon = "actions/tab-new", .menu = "Insert",
         .run = [&sheet] { sheet.showSheet(sheet.workbook().insertSheet(sheet.currentSheet())); }},
        {.tab = "Home", .group = "Cells", .name = "Delete", .caption = "Delete", .icon = "actions/edit-table-delete-row", .kind = Menu},
        {.tab = "Home", .group = "Cells", .name = "DeleteRows", .caption = "Delete Sheet Rows", .icon = "actions/edit-table-delete-row", .menu = "Delete",
         .run = rowsOrColumns(true, -1)},
        {.tab = "Home", .group = "Cells", .name = "DeleteColumns", .caption = "Delete Sheet Columns", .icon = "actions/edit-table-delete-column", .menu = "Delete",
         .run = rowsOrColumns(false, -1)},
        {.tab = "Home", .group = "Cells", .name = "DeleteSheet", .caption = "Delete Sheet", .icon = "actions/tab-close", .menu = "Delete",
         .run = [&sheet] { sheet.workbook().deleteSheet(sheet.currentSheet()); }},
        {.tab = "Home", .group = "Cells", .name = "Format", .caption = "Format", .icon = "actions/configure", .kind = Menu},
        {.tab = "Home", .group = "Cells", .name = "AutoFitRowHeight", .caption = "AutoFit Row Height", .icon = "actions/zoom-fit-height", .menu = "Format",
         .run = [grid] { const auto range = grid()->selectedRange(); grid()->fitToContent(false, range.firstRow, range.lastRow); }},
        {.tab = "Home", .group = "Cells", .name = "AutoFitColumnWidth", .caption = "AutoFit Column Width", .icon = "actions/zoom-fit-width", .menu = "Format",
         .run = [grid] { const auto range = grid()->selectedRange(); grid()->fitToContent(true, range.firstColumn, range.lastColumn); }},
        {.tab = "Home", .group = "Cells", .name = "HideUnhide", .caption = "Hide && Unhide", .icon = "actions/layer-visible-off", .kind = Menu, .menu = "Format"},
        {.tab = "Home", .group = "Cells", .name = "HideRows", .caption = "Hide Rows", .menu = "HideUnhide", .run = hide(true, true)},
        {.tab = "Home", .group = "Cells", .name = "HideColumns", .caption = "Hide Columns", .menu = "HideUnhide", .run = hide(false, true)},
        {.tab = "Home", .group = "Cells", .name = "HideSheet", .caption = "Hide Sheet", .menu = "HideUnhide",
         .run = [&sheet] { sheet.workbook().setSheetHidden(sheet.currentSheet(), true); }},
        {.tab = "Home", .group = "Cells", .name = "UnhideRows", .caption = "Unhide Rows", .menu = "HideUnhide", .run = hide(true, false)},
        {.tab = "Home", .group = "Cells", .name = "UnhideColumns", .caption = "Unhide Columns", .menu = "HideUnhide", .run = hide(false, false)},
        {.tab = "Home", .group = "Cells", .name = "UnhideSheet", .caption = "Unhide Sheet...", .menu = "HideUnhide",
         .run = unhideSheet, .enabled = [&sheet] { return !HiddenSheets(sheet.workbook()).empty(); }},

        {.tab = "Home", .group = "Editing", .name = "Clear", .caption = "Clear", .icon = "actions/edit-clear", .kind = Menu},
        {.tab = "Home", .group = "Editing", .name = "ClearAll", .caption = "Clear All", .menu = "Clear",
         .run = [&sheet] { ClearAll(sheet); }},
        {.tab = "Home", .group = "Editing", .name = "ClearFormats", .caption = "Clear Formats", .menu = "Clear", .run = [&sheet] { ClearFormats(sheet); }},
        {.tab = "Home", .group = "Editing", .name = "ClearContents", .caption = "Clear Contents", .menu = "Clear",
         .run = [grid] { grid()->clearSelectedCells(); }},
        {.tab = "Home", .group = "Editing", .name = "Undo", .caption = "Undo", .icon = "actions/edit-undo",
         .run = [undo] { undo()->undo(); }, .enabled = [undo] { return undo()->canUndo(); }},
        {.tab = "Home", .group = "Editing", .name = "Redo", .caption = "Redo", .icon = "actions/edit-redo",
         .run = [undo] { undo()->redo(); }, .enabled = [undo] { return undo()->canRedo(); }},
        {.tab = "Home", .group = "Editing", .name = "FindReplace", .caption = "Find && Replace", .icon = "actions/edit-find-replace",
         .run = [&window] { window.ShowFindReplace(); }},
    };
}
