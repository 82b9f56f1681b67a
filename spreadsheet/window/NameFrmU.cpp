/*
 * Two name dialogs and a prompt for name labels. TDefineNameFrm edits a copy of a DefinedName:
 * check() revalidates on every edit, and definedName() assembles the result from the fields.
 * TNameManagerFrm lists the visible names, storing on each row the name's index into the
 * workbook's definedNames(). It relists whenever the workbook emits definedNamesChanged. New and
 * Edit go to the window's commands inside Guarded, while Delete removes the name from the workbook
 * directly. AskForNameLabels asks through two check boxes which edges of the selection hold
 * labels.
 */
#include "spreadsheet/window/NameFrmU.h"

#include "spreadsheet/model/DefinedNames.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A negative sheet index means workbook scope: -1 gives "Workbook", and 0 gives the first sheet's
// name.
QString ScopeName(const spreadsheet::Workbook& workbook, int sheet)
{
    return sheet < 0 ? QStringLiteral("Workbook") : workbook.sheet(sheet).name();
}

} // namespace

// The formula is stored without its "=", so one is put in front for display; definedName() strips
// it again.
TDefineNameFrm::TDefineNameFrm(const spreadsheet::Workbook& workbook, const spreadsheet::DefinedName& start,
                               QWidget* parent)
    : QDialog(parent), m_start(start), m_name(new QLineEdit(start.name)), m_scope(new QComboBox),
      m_refersTo(new QLineEdit(u'=' + start.formula)), m_error(new QLabel)
{
    setObjectName(QStringLiteral("DefineNameFrm"));
    setWindowTitle(start.name.isEmpty() ? QStringLiteral("New Name") : QStringLiteral("Edit Name"));
    m_name->setObjectName(QStringLiteral("Name"));
    m_scope->setObjectName(QStringLiteral("Scope"));
    m_refersTo->setObjectName(QStringLiteral("RefersTo"));
    m_error->setObjectName(QStringLiteral("Error"));
    m_error->setWordWrap(true);
    // The loop starts at -1 so the workbook scope comes first. Each item's data is the same sheet
    // index that DefinedName::sheet holds.
    for (int sheet = -1; sheet < workbook.sheetCount(); ++sheet)
        m_scope->addItem(ScopeName(workbook, sheet), sheet);
    m_scope->setCurrentIndex(m_scope->findData(start.sheet));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_name);
    form->addRow(QStringLiteral("&Scope:"), m_scope);
    form->addRow(QStringLiteral("&Refers to:"), m_refersTo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    connect(m_name, &QLineEdit::textChanged, this, &TDefineNameFrm::check);
    connect(m_refersTo, &QLineEdit::textChanged, this, &TDefineNameFrm::check);
    // The width is fixed at 420 and the height at the layout's natural height.
    resize(420, sizeHint().height());
    // The first check sets the error text and OK state for the starting values.
    check();
}

spreadsheet::DefinedName TDefineNameFrm::definedName() const
{
    // The result starts as a copy of m_start, so fields the dialog does not show, such as hidden,
    // carry over unchanged.
    spreadsheet::DefinedName name = m_start;
    name.name = m_name->text().trimmed();
    name.sheet = m_scope->currentData().toInt();
    const QString refersTo = m_refersTo->text().trimmed();
    // One leading "=" is removed and the rest trimmed, so "= A1:B2" becomes "A1:B2". Text without
    // "=" is kept as typed.
    name.formula = refersTo.startsWith(u'=') ? refersTo.mid(1).trimmed() : refersTo;
    return name;
}

void TDefineNameFrm::check()
{
    const spreadsheet::DefinedName name = definedName();
    // An empty string means the name is acceptable. The empty-formula message is checked only
    // after that, so one reason is shown at a time.
    QString error = spreadsheet::DefinedNameError(name.name);
    if (error.isEmpty() && name.formula.isEmpty())
        error = QStringLiteral("Enter what the name refers to.");
    m_error->setText(error);
    m_ok->setEnabled(error.isEmpty());
}

std::optional<spreadsheet::DefinedName> TDefineNameFrm::Ask(const spreadsheet::Workbook& workbook,
                                                            const spreadsheet::DefinedName& start, QWidget* parent)
{
    TDefineNameFrm dialog(workbook, start, parent);
    // std::optional is spelled out so both branches of the conditional have the same type.
    return dialog.exec() == QDialog::Accepted ? std::optional(dialog.definedName()) : std::nullopt;
}

TNameManagerFrm::TNameManagerFrm(TExcelFrm& window)
    : QDialog(&window), m_window(window), m_list(new QTreeWidget), m_edit(new QPushButton(QStringLiteral("&Edit..."))),
      m_delete(new QPushButton(QStringLiteral("&Delete")))
{
    setObjectName(QStringLiteral("NameManagerFrm"));
    setWindowTitle(QStringLiteral("Name Manager"));
    m_list->setObjectName(QStringLiteral("Names"));
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Scope"), QStringLiteral("Refers To")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    auto* add = new QPushButton(QStringLiteral("&New..."));
    add->setObjectName(QStringLiteral("New"));
    m_edit->setObjectName(QStringLiteral("Edit"));
    m_delete->setObjectName(QStringLiteral("Delete"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    // New goes through the window's Guarded wrapper around DefineNewName.
    connect(add, &QPushButton::clicked, this, [this] { m_window.Guarded([this] { m_window.DefineNewName(); }); });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (const spreadsheet::DefinedName* name = selectedName())
            m_window.Guarded([this, edited = *name] { m_window.EditName(edited); });
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const spreadsheet::DefinedName* name = selectedName())
            m_window.sheet()->workbook().removeDefinedName(name->name, name->sheet);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Edit and Delete are enabled only while a row is selected.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        m_edit->setEnabled(selectedName() != nullptr);
        m_delete->setEnabled(selectedName() != nullptr);
    });
    // Connected to the workbook itself, so the list follows name changes made by any path, not
    // just this dialog.
    connect(&window.sheet()->workbook(), &spreadsheet::Workbook::definedNamesChanged, this, &TNameManagerFrm::listNames);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    // Stretch factor 1 gives the list all extra height.
    layout->addWidget(m_list, 1);
    resize(560, 320);
    listNames();
}

void TNameManagerFrm::listNames()
{
    // Rows remember each name's index in definedNames() rather than their own position, since
    // hidden names are skipped and the sort below reorders the rows.
    m_list->clear();
    const spreadsheet::Workbook& workbook = m_window.sheet()->workbook();
    const std::vector<spreadsheet::DefinedName>& names = workbook.definedNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].hidden)
            continue;
        auto* item = new QTreeWidgetItem(m_list, {names[i].name, ScopeName(workbook, names[i].sheet), u'=' + names[i].formula});
        item->setData(0, Qt::UserRole, int(i));
    }
    m_list->sortItems(0, Qt::AscendingOrder);
    // Clearing drops the selection, so both buttons start disabled again.
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

const spreadsheet::DefinedName* TNameManagerFrm::selectedName() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    // A tree can have a current item that is not selected, so both are required.
    if (!item || !item->isSelected())
        return nullptr;
    const auto& names = m_window.sheet()->workbook().definedNames();
    // at() checks the stored index against the vector's size and throws std::out_of_range when it
    // is past the end.
    return &names.at(std::size_t(item->data(0, Qt::UserRole).toInt()));
}

// A modal dialog built on the stack; its widgets belong to it through the layout. Top row starts
// checked.
std::optional<spreadsheet::NameLabels> AskForNameLabels(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Create Names from Selection"));
    auto* topRow = new QCheckBox(QStringLiteral("&Top row"));
    auto* leftColumn = new QCheckBox(QStringLiteral("&Left column"));
    topRow->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Create names from values in the:")));
    layout->addWidget(topRow);
    layout->addWidget(leftColumn);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The brace order is top row, then left column, matching NameLabels' member order.
    return spreadsheet::NameLabels{topRow->isChecked(), leftColumn->isChecked()};
}
