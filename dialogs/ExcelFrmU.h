#pragma once

#include <QDialog>

namespace spreadsheet {
class SpreadSheet;
}

// The spreadsheet window: one workbook of the package in a window of its own, with a
// formula bar bound to the sheet and the sheet tabs shown. Closing it discards unsaved
// edits.
class TExcelFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TExcelFrm(QWidget* parent = nullptr);

    spreadsheet::SpreadSheet* sheet() const { return m_sheet; }

    // Opens `path` in a new window, modal, and returns when the window has been closed
    // and destroyed. A file that cannot be loaded raises its error before anything is
    // shown.
    static void Open(const QString& path);

private:
    spreadsheet::SpreadSheet* m_sheet;
};
