#pragma once

#include "spreadsheet/model/DefinedNames.h"
#include "spreadsheet/model/Workbook.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TExcelFrm;

// The dialog that defines a name: the name, its scope (the workbook or one sheet) and
// what it refers to. OK stays disabled, with the reason shown, while the name is none
// (DefinedNameError) or what it refers to is empty.
class TDefineNameFrm final : public QDialog {
    Q_OBJECT

public:
    TDefineNameFrm(const spreadsheet::Workbook& workbook, const spreadsheet::DefinedName& start, QWidget* parent = nullptr);

    spreadsheet::DefinedName definedName() const;

    // Asks for a name starting from `start`; none when the user cancels.
    static std::optional<spreadsheet::DefinedName> Ask(const spreadsheet::Workbook& workbook,
                                                       const spreadsheet::DefinedName& start, QWidget* parent);

private:
    void check();

    const spreadsheet::DefinedName m_start;
    QLineEdit* m_name;
    QComboBox* m_scope;
    QLineEdit* m_refersTo;
    QLabel* m_error;
    QPushButton* m_ok;
};

// The list of the workbook's names with their scopes and what they refer to, from which
// the window's commands add, edit and delete them.
class TNameManagerFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TNameManagerFrm(TExcelFrm& window);

    QTreeWidget* list() const { return m_list; }

private:
    void listNames();
    // The name of the selected row; null when none is.
    const spreadsheet::DefinedName* selectedName() const;

    TExcelFrm& m_window;
    QTreeWidget* m_list;
    QPushButton* m_edit;
    QPushButton* m_delete;
};

// Asks with two check boxes whether the selection's top row and left column hold labels;
// none when the user cancels.
std::optional<spreadsheet::NameLabels> AskForNameLabels(QWidget* parent);
