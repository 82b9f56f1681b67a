#pragma once

#include "spreadsheet/view/SheetGrid.h"

#include <QWidget>

class QTabBar;

namespace spreadsheet {

// The spreadsheet control: a workbook it owns, shown in a grid with the sheet tabs below
// it. Before a file is loaded it holds the empty workbook with the one sheet "Sheet1".
// A FormulaBar bound to grid() shows and edits the active cell. Focusing the control
// gives the grid the keyboard.
class SpreadSheet final : public QWidget {
    Q_OBJECT

public:
    explicit SpreadSheet(QWidget* parent = nullptr);

    // Loads and saves the workbook, the format chosen by the extension (LoadFromFile and
    // SaveToFile of WorkbookFile.h: a SpreadsheetError tells what went wrong).
    void loadFromFile(const QString& path);
    void saveToFile(const QString& path);

    Workbook& workbook() const { return *m_workbook; }
    SheetGrid* grid() const { return m_grid; }

    // The sheet shown, by its index in the workbook.
    void showSheet(int sheet);
    int currentSheet() const { return m_grid->sheet(); }

    // The format of the current cell, and a change of the format of every selected cell
    // as one undoable step named `name`.
    FormatParts currentFormat() const;
    void formatSelection(const QString& name, const FormatChange& change);
    // Sorts the rows of the selection's table (SortedTable) below its header row, if it
    // has one (HasHeaderRow), by the current cell's column, as Workbook::sortRows does.
    // Raises a SpreadsheetError when the selection holds nothing to sort.
    void sortSelection(SortOrder order);

    // The tabs listing the sheets (visible ones) below the grid.
    void setSheetTabsVisible(bool visible);
    bool sheetTabsVisible() const;

signals:
    // The user edited cells in place, in the grid or a bound formula bar (not a load,
    // not a calculation).
    void cellEdited();
    // An edit, its undo or redo made or kept formulas that read their own values, which
    // show 0; `cell` names one of them, e.g. "Sheet1!A1" (see Calculator). Emitted once
    // the edit's recalculation has ended, from within the edit's call.
    void circularReference(const QString& cell);

private:
    void listSheets();

    SheetGrid* m_grid;
    Workbook* m_workbook;
    QTabBar* m_tabs;
};

} // namespace spreadsheet
