#include "dialogs/ExcelFrmU.h"

#include "platform/MessageBoxes.h"
#include "platform/spreadsheet/FormulaBar.h"
#include "platform/spreadsheet/SpreadSheet.h"

#include <QVBoxLayout>

namespace {

constexpr QSize kExcelFrmClientSize{1045, 698};

} // namespace

TExcelFrm::TExcelFrm(MessageBoxes& boxes, QWidget* parent) : QDialog(parent), m_sheet(new spreadsheet::SpreadSheet)
{
    setObjectName(QStringLiteral("ExcelFrm"));
    setWindowTitle(QStringLiteral("Excel Form"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(kExcelFrmClientSize);

    auto* formulaBar = new spreadsheet::FormulaBar;
    formulaBar->setObjectName(QStringLiteral("dxSpreadSheetFormulaBar_ExcelFrm"));
    formulaBar->setGrid(m_sheet->grid());
    formulaBar->setFixedHeight(24);
    m_sheet->setObjectName(QStringLiteral("dxSpreadSheet_ExcelFrm"));
    m_sheet->setSheetTabsVisible(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(formulaBar);
    layout->addWidget(m_sheet, 1);
    // Queued: the box comes after the edit has returned, not inside it.
    connect(m_sheet, &spreadsheet::SpreadSheet::circularReference, this,
            [this, &boxes](const QString& cell) { ShowCircularReference(boxes, this, cell); }, Qt::QueuedConnection);
}

void TExcelFrm::Open(const QString& path, MessageBoxes& boxes)
{
    TExcelFrm window(boxes);
    window.setWindowTitle(path);
    window.sheet()->loadFromFile(path);
    window.exec();
}

void ShowCircularReference(MessageBoxes& boxes, QWidget* parent, const QString& cell)
{
    boxes.show(parent, QStringLiteral("Circular reference"),
               QStringLiteral("The formula in %1 refers to its own value, directly or through other cells. "
                              "Such cells show 0 until the circle is broken.").arg(cell),
               MessageIcon::Warning, {MessageButton::Ok});
}
