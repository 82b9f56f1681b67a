/*
 * An Insert Hyperlink dialog that edits a copy of a Hyperlink. The constructor fills the fields
 * from `current` and lists the workbook's worksheets, tagged "sheet", followed by its visible
 * defined names, tagged "name". updateFields keeps the enabled fields and the OK button in step
 * with link(). link() builds the result from the fields, or returns none while they name no
 * target. Ask shows the dialog modally and returns link() when the user accepts.
 */
#include "spreadsheet/window/HyperlinkFrmU.h"

#include "spreadsheet/model/SheetMarkup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// A sheet name as a reference writes it: quoted when it is not one plain word.
QString QuotedSheetName(const QString& name)
{
    // A plain name starts with a letter or underscore and goes on with letters, digits,
    // underscores or dots. The static pattern is built once. "Sales_Q1" stays as it is, while "My
    // Sheet" and "2024" must be quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    // Inside quotes each ' is doubled, so "Q1's" becomes 'Q1''s'. The copy is needed because
    // QString::replace works in place and `name` is const.
    return plain.match(name).hasMatch() ? name : u'\'' + QString(name).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

THyperlinkFrm::THyperlinkFrm(const spreadsheet::Workbook& workbook, int sheet, const spreadsheet::Hyperlink& current,
                             QWidget* parent)
    : QDialog(parent), m_workbook(workbook), m_range(current.range)
{
    setObjectName(QStringLiteral("HyperlinkFrm"));
    setWindowTitle(tr("Insert Hyperlink"));
    m_toAddress = new QRadioButton(tr("&Web page, e-mail address or file"));
    m_toAddress->setObjectName(QStringLiteral("ToAddress"));
    auto* toPlace = new QRadioButton(tr("&Place in this workbook"));
    toPlace->setObjectName(QStringLiteral("ToPlace"));
    m_address = new QLineEdit(current.target);
    m_address->setObjectName(QStringLiteral("Address"));
    m_address->setPlaceholderText(QStringLiteral("https://example.com, mailto:name@example.com, report.pdf"));
    m_place = new QComboBox;
    m_place->setObjectName(QStringLiteral("Place"));
    // Only worksheets are offered as places. The "sheet" tag tells updateFields and link() that a
    // cell reference goes with the entry.
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        if (workbook.sheet(i).isWorksheet())
            m_place->addItem(workbook.sheet(i).name(), QStringLiteral("sheet"));
    }
    // Hidden names are left out of the list.
    for (const spreadsheet::DefinedName& name : workbook.definedNames()) {
        if (!name.hidden)
            m_place->addItem(name.name, QStringLiteral("name"));
    }
    // A1 is the default cell unless the current location parses below.
    m_cell = new QLineEdit(QStringLiteral("A1"));
    m_cell->setObjectName(QStringLiteral("Cell"));
    m_display = new QLineEdit(current.display);
    m_display->setObjectName(QStringLiteral("Display"));
    m_tooltip = new QLineEdit(current.tooltip);
    m_tooltip->setObjectName(QStringLiteral("Tooltip"));

    // The current link's place, when it has one.
    m_place->setCurrentText(workbook.sheet(sheet).name());
    // If LinkPlace can parse the location, an entry whose text equals the whole location is chosen
    // first, so a defined name wins. Otherwise the parsed sheet's entry is chosen, and the cell
    // field shows the parsed row and column.
    if (!current.location.isEmpty()) {
        if (const auto place = spreadsheet::LinkPlace(workbook, sheet, current.location)) {
            const int named = m_place->findText(current.location);
            m_place->setCurrentIndex(named >= 0 ? named : m_place->findText(workbook.sheet(place->sheet).name()));
            m_cell->setText(spreadsheet::CellReference(place->row, place->column));
        }
    }
    (current.location.isEmpty() ? m_toAddress : toPlace)->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(m_toAddress);
    form->addRow(tr("&Address:"), m_address);
    form->addRow(toPlace);
    form->addRow(tr("&Sheet or name:"), m_place);
    form->addRow(tr("&Cell:"), m_cell);
    form->addRow(tr("&Text to display:"), m_display);
    form->addRow(tr("Screen&Tip:"), m_tooltip);
    form->addRow(buttons);
    // Each edit to the address or the cell checks the OK button again.
    for (QLineEdit* line : {m_address, m_cell})
        connect(line, &QLineEdit::textChanged, this, &THyperlinkFrm::updateFields);
    // One toggled connection is enough: checking the other radio button unchecks m_toAddress,
    // which emits toggled too.
    connect(m_toAddress, &QRadioButton::toggled, this, &THyperlinkFrm::updateFields);
    connect(m_place, &QComboBox::currentIndexChanged, this, &THyperlinkFrm::updateFields);
    // The first call sets the initial enabled states and the OK button's state.
    updateFields();
}

void THyperlinkFrm::updateFields()
{
    const bool toAddress = m_toAddress->isChecked();
    m_address->setEnabled(toAddress);
    m_place->setEnabled(!toAddress);
    // A cell applies only to a sheet entry; a defined name is a place in itself.
    m_cell->setEnabled(!toAddress && m_place->currentData().toString() == u"sheet");
    // OK is enabled only while link() can build a link from the fields.
    if (auto* ok = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok))
        ok->setEnabled(link().has_value());
}

std::optional<spreadsheet::Hyperlink> THyperlinkFrm::link() const
{
    spreadsheet::Hyperlink link;
    link.range = m_range;
    link.display = m_display->text();
    link.tooltip = m_tooltip->text();
    if (m_toAddress->isChecked()) {
        // The address is trimmed, and an address that is blank after trimming gives no link.
        link.target = m_address->text().trimmed();
        if (link.target.isEmpty())
            return std::nullopt;
    } else if (m_place->currentData().toString() == u"sheet") {
        int row, column;
        // The cell must parse, and it is written back through CellReference so the stored
        // reference uses that one form.
        if (!spreadsheet::ParseCellReference(m_cell->text().trimmed(), row, column))
            return std::nullopt;
        // For example, sheet "My Sheet" and cell B2 give the location 'My Sheet'!B2.
        link.location = QuotedSheetName(m_place->currentText()) + u'!' + spreadsheet::CellReference(row, column);
    } else {
        // For a defined name the location is just the name.
        link.location = m_place->currentText();
        if (link.location.isEmpty())
            return std::nullopt;
    }
    if (link.display.isEmpty())
        link.display = link.target.isEmpty() ? link.location : link.target;
    return link;
}

std::optional<spreadsheet::Hyperlink> THyperlinkFrm::Ask(const spreadsheet::Workbook& workbook, int sheet,
                                                         const spreadsheet::Hyperlink& current, QWidget* parent)
{
    THyperlinkFrm dialog(workbook, sheet, current, parent);
    // The dialog lives on the stack, so link() is read before it is destroyed.
    return dialog.exec() == QDialog::Accepted ? dialog.link() : std::nullopt;
}
