/*
 * Builds the Insert tab with two large buttons. Picture asks the window for a file path, inserts a
 * picture anchored at the grid's current cell, then selects it in the overlay. Hyperlink edits or
 * creates the link on the current cell through a window dialog.
 */
#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

#include "spreadsheet/model/SheetMarkup.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/view/SheetOverlay.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"

using enum RibbonKind;

QList<RibbonItem> InsertTabItems(TExcelFrm& window)
{
    spreadsheet::SpreadSheet& sheet = *window.sheet();
    return {
        {.tab = "Insert", .group = "Illustrations", .name = "InsertPicture", .caption = "Picture", .icon = "actions/insert-image",
         .large = true,
         .run = [&window, &sheet] {
             // An empty path ends the command with nothing inserted.
             const QString path = window.askForPicture();
             if (path.isEmpty())
                 return;
             spreadsheet::SheetGrid& grid = *sheet.grid();
             sheet.workbook().insertPicture(sheet.currentSheet(),
                                            spreadsheet::PictureFromFile(path, grid.currentRow(), grid.currentColumn()));
             // Selects the picture at index count minus one, which is the last in the current
             // sheet's list after the insert.
             grid.overlay()->selectPicture(int(sheet.workbook().sheet(sheet.currentSheet()).pictures().size()) - 1);
         }},
        {.tab = "Insert", .group = "Links", .name = "InsertHyperlink", .caption = "Hyperlink", .icon = "actions/insert-link",
         .large = true,
         .run = [&window, &sheet] {
             spreadsheet::SheetGrid& grid = *sheet.grid();
             const int row = grid.currentRow(), column = grid.currentColumn();
             const spreadsheet::Workbook& workbook = sheet.workbook();
             const spreadsheet::Hyperlink* existing = workbook.sheet(sheet.currentSheet()).hyperlinkAt(row, column);
             // Starts from a copy of the existing link, or a default one, and always narrows it to
             // the single current cell. When the link shows no text, it is given the cell's
             // displayed text.
             spreadsheet::Hyperlink current = existing ? *existing : spreadsheet::Hyperlink{};
             current.range = {row, column, row, column};
             if (current.display.isEmpty())
                 current.display = workbook.displayText(sheet.currentSheet(), row, column);
             // Only an answer from the dialog is stored; an empty optional leaves the link
             // unchanged.
             if (const auto link = window.askForHyperlink(current))
                 sheet.workbook().setHyperlink(sheet.currentSheet(), *link);
         }},
    };
}
