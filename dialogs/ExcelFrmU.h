#pragma once

#include <QDialog>

class MessageBoxes;

namespace spreadsheet {
class SpreadSheet;
}

// The spreadsheet window: one workbook of the package in a window of its own, with a
// formula bar bound to the sheet and the sheet tabs shown. Closing it discards unsaved
// edits. An edit that makes or keeps a circular reference is warned of through `boxes`.
class TExcelFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TExcelFrm(MessageBoxes& boxes, QWidget* parent = nullptr);

    spreadsheet::SpreadSheet* sheet() const { return m_sheet; }

    // Opens `path` in a new window, modal, and returns when the window has been closed
    // and destroyed. A file that cannot be loaded raises its error before anything is
    // shown.
    static void Open(const QString& path, MessageBoxes& boxes);

private:
    spreadsheet::SpreadSheet* m_sheet;
};

// The warning both windows that show workbooks give for SpreadSheet::circularReference,
// `cell` naming a cell of the circle.
void ShowCircularReference(MessageBoxes& boxes, QWidget* parent, const QString& cell);
