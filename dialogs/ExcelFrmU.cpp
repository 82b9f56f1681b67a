/*
 * Builds the workbook window: a fixed-height ribbon from ExcelFrmRibbonItems, a fixed-height
 * formula bar bound to the sheet's grid, and the sheet taking all spare height. Current-cell
 * changes, undo-index changes and workbook resets each call ShowCurrentFormat, so the ribbon
 * follows the sheet. New, Open and closing first pass MayReplaceWorkbook, which may save to
 * m_path; commands that load or save run through RunGuarded, so a failure is reported and the
 * window stays open.
 */
#include "dialogs/ExcelFrmU.h"

#include "dialogs/ExcelFrmRibbon.h"
#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"
#include "platform/spreadsheet/FormulaBar.h"
#include "platform/spreadsheet/SpreadSheet.h"
#include "platform/spreadsheet/Workbook.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

constexpr QSize kExcelFrmClientSize{1045, 698};
constexpr int kRibbonHeight = 124;
constexpr int kFormulaBarHeight = 24;

// Both dialogs filter on .xlsx and start in `folder`; a cancel gives an empty string.
QString AskWithFileDialog(QWidget* parent, bool forSaving, const QString& folder)
{
    const QString filter = QStringLiteral("Excel Workbook (*.xlsx)");
    return forSaving ? QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), folder, filter)
                     : QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), folder, filter);
}

} // namespace

TExcelFrm::TExcelFrm(MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_sheet(new spreadsheet::SpreadSheet)
{
    setObjectName(QStringLiteral("ExcelFrm"));
    setWindowTitle(QStringLiteral("Excel Form"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setSizeGripEnabled(true);
    resize(kExcelFrmClientSize);
    askForPath = [this](bool forSaving, const QString& folder) { return AskWithFileDialog(this, forSaving, folder); };
    askForColor = [this](const QColor& current) { return QColorDialog::getColor(current, this); };

    m_ribbon = new Ribbon(ExcelFrmRibbonItems(*this));
    m_ribbon->setFixedHeight(kRibbonHeight);
    m_ribbon->selectTab(QStringLiteral("File"));
    auto* formulaBar = new spreadsheet::FormulaBar;
    formulaBar->setObjectName(QStringLiteral("dxSpreadSheetFormulaBar_ExcelFrm"));
    formulaBar->setGrid(m_sheet->grid());
    formulaBar->setFixedHeight(kFormulaBarHeight);
    m_sheet->setObjectName(QStringLiteral("dxSpreadSheet_ExcelFrm"));
    m_sheet->setSheetTabsVisible(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_ribbon);
    layout->addWidget(formulaBar);
    layout->addWidget(m_sheet, 1);
    // Queued: the box comes after the edit has returned, not inside it.
    connect(m_sheet, &spreadsheet::SpreadSheet::circularReference, this,
            [this](const QString& cell) { ShowCircularReference(m_boxes, this, cell); }, Qt::QueuedConnection);
    // The commands' states and the font boxes follow the current cell and the workbook.
    connect(m_sheet->grid(), &spreadsheet::SheetGrid::currentCellChanged, this, &TExcelFrm::ShowCurrentFormat);
    // Every push, undo and redo moves the undo index, so the ribbon is refreshed after each edit
    // too.
    connect(m_sheet->workbook().undoStack(), &QUndoStack::indexChanged, this, &TExcelFrm::ShowCurrentFormat);
    connect(&m_sheet->workbook(), &spreadsheet::Workbook::workbookReset, this, &TExcelFrm::ShowCurrentFormat);
}

// What the sheet signals while it is destroyed with the window must not reach the window,
// which is then no longer whole.
TExcelFrm::~TExcelFrm()
{
    // Each sender drops all its connections to this window, including the three ShowCurrentFormat
    // ones made in the constructor.
    for (QObject* sender : std::initializer_list<QObject*>{m_sheet->grid(), &m_sheet->workbook(),
                                                           m_sheet->workbook().undoStack()})
        sender->disconnect(this);
}

void TExcelFrm::ShowCurrentFormat()
{
    const spreadsheet::Font font = m_sheet->currentFormat().font;
    m_ribbon->showFont(font.name, font.size);
    m_ribbon->updateStates();
}

void TExcelFrm::Open(const QString& path, MessageBoxes& boxes)
{
    // The window is a local, destroyed when exec returns; a LoadWorkbook error leaves before exec
    // shows it.
    TExcelFrm window(boxes);
    window.LoadWorkbook(path);
    window.exec();
}

void TExcelFrm::LoadWorkbook(const QString& path)
{
    // m_path and the caption change only after loadFromFile returns, so a load that throws keeps
    // the old ones.
    m_sheet->loadFromFile(path);
    m_path = path;
    setWindowTitle(path);
}

void TExcelFrm::Guarded(const std::function<void()>& command)
{
    RunGuarded(m_boxes, this, command);
}

bool TExcelFrm::MayReplaceWorkbook()
{
    // A clean undo stack means no edit since the stack's clean point, so nothing is asked.
    if (m_sheet->workbook().undoStack()->isClean())
        return true;
    const MessageButton answer = m_boxes.show(
        this, QStringLiteral("Confirm"),
        QStringLiteral("Want to save your changes to '%1'").arg(QFileInfo(m_path).fileName()), MessageIcon::Question,
        {MessageButton::Yes, MessageButton::No, MessageButton::Cancel});
    if (answer == MessageButton::Cancel)
        return false;
    if (answer == MessageButton::No)
        return true;
    // Yes saves to m_path; RunGuarded's result is returned, so a failed save reports its error and
    // keeps the workbook.
    return RunGuarded(m_boxes, this, [this] { m_sheet->saveToFile(m_path); });
}

void TExcelFrm::NewWorkbook()
{
    // m_path is kept, so the next open or save-as dialog starts in the previous file's folder.
    if (MayReplaceWorkbook())
        m_sheet->workbook().newWorkbook();
}

void TExcelFrm::OpenWorkbook()
{
    if (!MayReplaceWorkbook())
        return;
    const QString path = askForPath(false, QFileInfo(m_path).absolutePath());
    if (!path.isEmpty())
        Guarded([&] { LoadWorkbook(path); });
}

void TExcelFrm::SaveWorkbookAs()
{
    const QString path = askForPath(true, QFileInfo(m_path).absolutePath());
    if (path.isEmpty())
        return;
    // As with loading, the path and caption are taken over only once saveToFile has returned.
    Guarded([&] {
        m_sheet->saveToFile(path);
        m_path = path;
        setWindowTitle(path);
    });
}

void TExcelFrm::reject()
{
    if (MayReplaceWorkbook())
        QDialog::reject();
}

void ShowCircularReference(MessageBoxes& boxes, QWidget* parent, const QString& cell)
{
    // Only Ok is offered, so the answer is ignored.
    boxes.show(parent, QStringLiteral("Circular reference"),
               QStringLiteral("The formula in %1 refers to its own value, directly or through other cells. "
                              "Such cells show 0 until the circle is broken.").arg(cell),
               MessageIcon::Warning, {MessageButton::Ok});
}
