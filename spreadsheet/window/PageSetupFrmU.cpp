/*
 * A page setup dialog over a copy of a PageSetup. It groups orientation, paper size and scaling
 * under Page, the six margins and centering under Margins, and gridlines and headings under Print.
 * pageSetup() starts from the stored copy, so fields the dialog does not show are kept, and
 * overwrites each shown field from its widget. Ask writes back into the caller's setup only when
 * the user accepts.
 */
#include "spreadsheet/window/PageSetupFrmU.h"

#include "spreadsheet/view/PageLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer with its own type, so creating, naming and
// assigning a widget fit in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Margins run from 0 to 20 inches with two decimals, in steps of 0.05. setValue comes after
// setRange, so an out-of-range value is clamped: 25 inches shows as 20.
QDoubleSpinBox* MarginBox(const char* name, double inches)
{
    auto* box = Named(new QDoubleSpinBox, name);
    box->setRange(0, 20);
    box->setDecimals(2);
    box->setSingleStep(0.05);
    box->setSuffix(QStringLiteral(" in"));
    box->setValue(inches);
    return box;
}

// The range is set before the value, so the value is clamped into it; for example, a stored scale
// of 5 shows as 10.
QSpinBox* CountBox(const char* name, int minimum, int maximum, int value)
{
    auto* box = Named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

} // namespace

TPageSetupFrm::TPageSetupFrm(const spreadsheet::PageSetup& setup, QWidget* parent)
    : QDialog(parent), m_setup(setup)
{
    setObjectName(QStringLiteral("PageSetupFrm"));
    setWindowTitle(QStringLiteral("Page Setup"));

    auto* portrait = Named(new QRadioButton(QStringLiteral("Portrait")), "Portrait");
    m_landscape = Named(new QRadioButton(QStringLiteral("Landscape")), "Landscape");
    (setup.landscape ? m_landscape : portrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait);
    orientation->addWidget(m_landscape);
    orientation->addStretch();

    m_paperSize = Named(new QComboBox, "PaperSize");
    // Each item's data is the paper size number that pageSetup() stores back.
    for (const spreadsheet::PaperSize& size : spreadsheet::PaperSizes())
        m_paperSize->addItem(size.name, size.number);
    if (m_paperSize->findData(setup.paperSize) < 0)   // a size we do not know stays as it is
        m_paperSize->addItem(QStringLiteral("Paper %1").arg(setup.paperSize), setup.paperSize);
    // After the fallback item is added, findData always finds the stored size.
    m_paperSize->setCurrentIndex(m_paperSize->findData(setup.paperSize));

    auto* adjust = Named(new QRadioButton(QStringLiteral("Adjust to")), "AdjustTo");
    m_fitToPage = Named(new QRadioButton(QStringLiteral("Fit to")), "FitTo");
    (setup.fitToPage ? m_fitToPage : adjust)->setChecked(true);
    // Scale runs from 10 to 400 percent.
    m_scale = CountBox("Scale", 10, 400, setup.scale);
    m_scale->setSuffix(QStringLiteral(" %"));
    // Zero is allowed for width and height, meaning as many pages as it takes, as the label says.
    m_fitToWidth = CountBox("FitToWidth", 0, 32767, setup.fitToWidth);
    m_fitToHeight = CountBox("FitToHeight", 0, 32767, setup.fitToHeight);
    auto* scaling = new QGridLayout;
    scaling->addWidget(adjust, 0, 0);
    scaling->addWidget(m_scale, 0, 1);
    scaling->addWidget(new QLabel(QStringLiteral("normal size")), 0, 2, 1, 2);
    scaling->addWidget(m_fitToPage, 1, 0);
    scaling->addWidget(m_fitToWidth, 1, 1);
    scaling->addWidget(new QLabel(QStringLiteral("page(s) wide by")), 1, 2);
    scaling->addWidget(m_fitToHeight, 1, 3);
    scaling->addWidget(new QLabel(QStringLiteral("tall (0: as many as it takes)")), 1, 4);

    auto* page = new QGroupBox(QStringLiteral("Page"));
    auto* pageForm = new QFormLayout(page);
    pageForm->addRow(QStringLiteral("Orientation:"), orientation);
    pageForm->addRow(QStringLiteral("Paper size:"), m_paperSize);
    pageForm->addRow(QStringLiteral("Scaling:"), scaling);

    const spreadsheet::PageMargins& margins = setup.margins;
    m_top = MarginBox("TopMargin", margins.top);
    m_bottom = MarginBox("BottomMargin", margins.bottom);
    m_left = MarginBox("LeftMargin", margins.left);
    m_right = MarginBox("RightMargin", margins.right);
    m_header = MarginBox("HeaderMargin", margins.header);
    m_footer = MarginBox("FooterMargin", margins.footer);
    m_centerHorizontally = Named(new QCheckBox(QStringLiteral("Center horizontally")), "CenterHorizontally");
    m_centerVertically = Named(new QCheckBox(QStringLiteral("Center vertically")), "CenterVertically");
    m_centerHorizontally->setChecked(setup.centerHorizontally);
    m_centerVertically->setChecked(setup.centerVertically);
    auto* marginsBox = new QGroupBox(QStringLiteral("Margins"));
    auto* marginsGrid = new QGridLayout(marginsBox);
    const std::pair<const char*, QDoubleSpinBox*> boxes[] = {{"Top:", m_top},       {"Bottom:", m_bottom},
                                                             {"Left:", m_left},     {"Right:", m_right},
                                                             {"Header:", m_header}, {"Footer:", m_footer}};
    // Boxes go two per row: row i/2, with the label in column (i%2)*2 and the box just after it.
    // For example, i=3 (Right) lands in row 1, label in column 2 and box in column 3; the
    // centering checks take row 3.
    for (int i = 0; i < 6; ++i) {
        marginsGrid->addWidget(new QLabel(QString::fromLatin1(boxes[i].first)), i / 2, (i % 2) * 2);
        marginsGrid->addWidget(boxes[i].second, i / 2, (i % 2) * 2 + 1);
    }
    marginsGrid->addWidget(m_centerHorizontally, 3, 0, 1, 2);
    marginsGrid->addWidget(m_centerVertically, 3, 2, 1, 2);

    m_gridLines = Named(new QCheckBox(QStringLiteral("Gridlines")), "PrintGridLines");
    m_headings = Named(new QCheckBox(QStringLiteral("Row and column headings")), "PrintHeadings");
    m_gridLines->setChecked(setup.printGridLines);
    m_headings->setChecked(setup.printHeadings);
    auto* sheet = new QGroupBox(QStringLiteral("Print"));
    auto* sheetRow = new QHBoxLayout(sheet);
    sheetRow->addWidget(m_gridLines);
    sheetRow->addWidget(m_headings);
    sheetRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page);
    layout->addWidget(marginsBox);
    layout->addWidget(sheet);
    layout->addWidget(buttons);
}

spreadsheet::PageSetup TPageSetupFrm::pageSetup() const
{
    // Starting from m_setup keeps any field the dialog does not edit.
    spreadsheet::PageSetup setup = m_setup;
    setup.landscape = m_landscape->isChecked();
    setup.paperSize = m_paperSize->currentData().toInt();
    setup.fitToPage = m_fitToPage->isChecked();
    setup.scale = m_scale->value();
    setup.fitToWidth = m_fitToWidth->value();
    setup.fitToHeight = m_fitToHeight->value();
    // This brace order is left, right, top, bottom, header, footer, and it must match PageMargins'
    // member order, which differs from the order the boxes were built in.
    setup.margins = {m_left->value(), m_right->value(), m_top->value(), m_bottom->value(), m_header->value(), m_footer->value()};
    setup.centerHorizontally = m_centerHorizontally->isChecked();
    setup.centerVertically = m_centerVertically->isChecked();
    setup.printGridLines = m_gridLines->isChecked();
    setup.printHeadings = m_headings->isChecked();
    return setup;
}

bool TPageSetupFrm::Ask(spreadsheet::PageSetup& setup, QWidget* parent)
{
    // On cancel `setup` is left untouched and false is returned; on OK it is replaced with the
    // dialog's values.
    TPageSetupFrm dialog(setup, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setup = dialog.pageSetup();
    return true;
}
