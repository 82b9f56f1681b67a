#pragma once

// Driving the spreadsheet window in tests as its user does: the ribbon's commands and the
// entries of its menus and galleries, selections in the grid.

#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QAction>
#include <QMenu>
#include <QUndoStack>
#include <QtTest>

#include <memory>

inline spreadsheet::Workbook& Book(const TExcelFrm& window) { return window.sheet()->workbook(); }
inline spreadsheet::SheetGrid& Grid(const TExcelFrm& window) { return *window.sheet()->grid(); }
// The steps the workbook can undo.
inline int Steps(const TExcelFrm& window) { return Book(window).undoStack()->count(); }

// Shows the window as the active one, which the keyboard goes to.
inline void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active");
}

// Runs the ribbon's command `name`, as a click on its button does.
inline void Run(TExcelFrm& window, const char* name) { window.ribbon()->action(name)->trigger(); }

// Saves the window's workbook as `path`, as Save As does when the user chooses that path,
// and reads the file back with our reader.
inline std::unique_ptr<spreadsheet::Workbook> SaveAs(TExcelFrm& window, const QString& path)
{
    window.askForPath = [path](bool, const QString&) { return path; };
    Run(window, "SaveWorkbookAs");
    auto saved = std::make_unique<spreadsheet::Workbook>();
    LoadFromFile(*saved, path);
    return saved;
}

// Chooses the entry captioned `entry` of the ribbon's menu or gallery `name`.
inline void Choose(TExcelFrm& window, const QString& name, const QString& entry)
{
    const QMenu* menu = window.ribbon()->findChild<QMenu*>(name + QStringLiteral("Menu"));
    QVERIFY2(menu, qPrintable(QStringLiteral("No menu ") + name));
    for (QAction* action : menu->actions()) {
        if (action->text() == entry)
            return action->trigger();
    }
    QFAIL(qPrintable(QStringLiteral("No entry %1 in %2").arg(entry, name)));
}

// Selects a rectangle, its top-left cell current.
inline void Select(TExcelFrm& window, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    Grid(window).selectRange({firstRow, firstColumn, lastRow, lastColumn}, firstRow, firstColumn);
}

// Selects a range ("B2:C4", or a cell), with its first cell or `current` as the current cell.
inline void Select(TExcelFrm& window, const QString& range, const QString& current = {})
{
    spreadsheet::CellRange cells;
    QVERIFY2(spreadsheet::ParseRangeReference(range, cells), qPrintable(range));
    int row = cells.firstRow, column = cells.firstColumn;
    if (!current.isEmpty())
        QVERIFY2(spreadsheet::ParseCellReference(current, row, column), qPrintable(current));
    Grid(window).selectRange(cells, row, column);
}
