#pragma once

#include "platform/ProgramModule.h"

#include <QString>

#include <functional>
#include <memory>

class MessageBoxes;
class QWidget;

// The spreadsheet module ("liblumora-spreadsheet.so"): the spreadsheet component and its
// window, with the libraries they read and print with. The main window reaches it only
// through the entries below, the first time it shows a workbook.

// The main window's spreadsheet page: a sheet without sheet tabs, and the formula bar
// (without the name box) that shows and edits the sheet's current cell.
class WorkbookPage {
public:
    virtual ~WorkbookPage() = default;

    virtual QWidget* sheet() const = 0;
    virtual QWidget* formulaBar() const = 0;
    // Loads a workbook, replacing the one shown. Raises an error naming the file when it
    // cannot be loaded; the page then keeps what it showed.
    virtual void loadFromFile(const QString& path) = 0;
    // Saves the workbook shown over `path`, with what is being typed in a cell; raises an
    // error when it cannot.
    virtual void saveToFile(const QString& path) = 0;
};

struct SpreadsheetModule {
    // Makes the page's controls, without a parent. `edited` is called at each edit of the
    // workbook; `circularReference`, with a cell of the circle, after an edit that makes
    // or keeps a circular reference, once the edit has returned.
    std::unique_ptr<WorkbookPage> (*makeWorkbookPage)(std::function<void()> edited,
                                                      std::function<void(const QString& cell)> circularReference);
    // Opens `path` in the spreadsheet window, modal, and returns when the window is closed.
    // A file that cannot be loaded raises its error before anything is shown.
    void (*openSpreadsheetWindow)(const QString& path, MessageBoxes& boxes);
    // The warning that both windows showing workbooks give for a circular reference.
    void (*showCircularReference)(MessageBoxes& boxes, QWidget* parent, const QString& cell);
};

// The module's entries, loaded at the first call; raises a LumoraError when it cannot be.
inline const SpreadsheetModule& Spreadsheet()
{
    return LoadProgramModule<SpreadsheetModule>("spreadsheet", "lumora_spreadsheet_module");
}
