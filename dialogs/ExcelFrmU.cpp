#include "dialogs/ExcelFrmU.h"

#include "platform/spreadsheet/FormulaBar.h"
#include "platform/spreadsheet/SpreadSheet.h"

#include <QVBoxLayout>

namespace {

constexpr QSize kExcelFrmClientSize{1045, 698};

} // namespace

TExcelFrm::TExcelFrm(QWidget* parent) : QDialog(parent), m_sheet(new spreadsheet::SpreadSheet)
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
}

void TExcelFrm::Open(const QString& path)
{
    TExcelFrm window;
    window.setWindowTitle(path);
    window.sheet()->loadFromFile(path);
    window.exec();
}
