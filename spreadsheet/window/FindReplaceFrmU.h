#pragma once

#include "spreadsheet/model/FindReplace.h"

#include <QDialog>

class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

namespace spreadsheet {
class SpreadSheet;
}

// The find and replace dialog of the spreadsheet window, shown beside it (not modal): a
// Find page and a Replace page over the same options (within the sheet or the workbook,
// in formulas or values, match case, match the entire cell). What is found becomes the
// current cell, on its sheet; Find All lists the cells found, and a click on one makes it
// current. "Nothing found" and the number of cells replaced are told through `boxes`.
class TFindReplaceFrm final : public QDialog {
    Q_OBJECT

public:
    TFindReplaceFrm(spreadsheet::SpreadSheet& sheet, MessageBoxes& boxes, QWidget* parent);

    enum class Page { Find, Replace };
    void ShowPage(Page page);

private:
    spreadsheet::FindOptions Options() const;
    spreadsheet::CellPosition CurrentCell() const;
    void ShowCell(const spreadsheet::CellPosition& cell);
    void FindNext();
    void FindAll();
    void Replace();
    void ReplaceAll();
    void TellNothingFound();

    spreadsheet::SpreadSheet& m_sheet;
    MessageBoxes& m_boxes;
    QTabBar* m_pages;
    QLineEdit* m_findWhat;
    QLabel* m_replaceLabel;
    QLineEdit* m_replaceWith;
    QComboBox* m_within;
    QComboBox* m_lookIn;
    QCheckBox* m_matchCase;
    QCheckBox* m_matchEntireCell;
    QPushButton* m_findAll;
    QPushButton* m_findNext;
    QPushButton* m_replace;
    QPushButton* m_replaceAll;
    QTreeWidget* m_found;
};
