#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QRadioButton;

// The Insert Hyperlink dialog: a link to an address (a web page "https://...", a mail
// "mailto:..." or a file) or to a place in the workbook (a sheet and a cell, or a defined
// name), with the text the cell shows and the tip shown over it.
class THyperlinkFrm final : public QDialog {
    Q_OBJECT

public:
    THyperlinkFrm(const spreadsheet::Workbook& workbook, int sheet, const spreadsheet::Hyperlink& current,
                  QWidget* parent = nullptr);

    // The link as filled in (its range is `current`'s); none while it names no target.
    std::optional<spreadsheet::Hyperlink> link() const;

    // Asks modally; none when the user cancels.
    static std::optional<spreadsheet::Hyperlink> Ask(const spreadsheet::Workbook& workbook, int sheet,
                                                     const spreadsheet::Hyperlink& current, QWidget* parent);

private:
    void updateFields();

    const spreadsheet::Workbook& m_workbook;
    spreadsheet::CellRange m_range;
    QRadioButton* m_toAddress;
    QLineEdit* m_address;
    QComboBox* m_place;      // sheets, then defined names
    QLineEdit* m_cell;
    QLineEdit* m_display;
    QLineEdit* m_tooltip;
};
