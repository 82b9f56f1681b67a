#pragma once

#include <QColor>
#include <QDialog>

#include <functional>

class MessageBoxes;
class Ribbon;

namespace spreadsheet {
class SpreadSheet;
}

// The spreadsheet window: one workbook of the package in a window of its own, with the
// ribbon of commands, a formula bar bound to the sheet and the sheet tabs. Its caption is
// the full path of the file it shows. Replacing or closing a workbook with edits that were
// not saved asks whether to save them first. An edit that makes or keeps a circular
// reference is warned of through `boxes`.
class TExcelFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TExcelFrm(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~TExcelFrm() override;

    spreadsheet::SpreadSheet* sheet() const { return m_sheet; }
    Ribbon* ribbon() const { return m_ribbon; }

    // Opens `path` in a new window, modal, and returns when the window has been closed
    // and destroyed. A file that cannot be loaded raises its error before anything is
    // shown.
    static void Open(const QString& path, MessageBoxes& boxes);

    // Loads `path` and shows it; the caption becomes its path.
    void LoadWorkbook(const QString& path);

    // The File tab's commands. New keeps the caption until a save-as names a file.
    void NewWorkbook();
    void OpenWorkbook();
    void SaveWorkbookAs();

    // Asks for the file that open and save-as work on (`forSaving`), starting in `folder`;
    // empty when the user cancels. A file dialog unless a test sets another.
    std::function<QString(bool forSaving, const QString& folder)> askForPath;

    // Asks for a colour, starting from `current`; invalid when the user cancels. A colour
    // dialog unless a test sets another.
    std::function<QColor(const QColor& current)> askForColor;

protected:
    // Closing (also by Escape) goes through here.
    void reject() override;

private:
    // The ribbon's font boxes and toggles show the current cell's format.
    void ShowCurrentFormat();
    // Whether the workbook may be replaced or closed: not edited, or saved, or the user
    // let its edits go. Cancel, or a save that failed, keeps it.
    bool MayReplaceWorkbook();
    // Runs a command inside the error report; the window stays open.
    void Guarded(const std::function<void()>& command);

    MessageBoxes& m_boxes;
    spreadsheet::SpreadSheet* m_sheet;
    Ribbon* m_ribbon;
    QString m_path;
};

// The warning both windows that show workbooks give for SpreadSheet::circularReference,
// `cell` naming a cell of the circle.
void ShowCircularReference(MessageBoxes& boxes, QWidget* parent, const QString& cell);
