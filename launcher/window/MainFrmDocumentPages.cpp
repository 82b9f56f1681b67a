// The document pages: hand-over of videos, PDF guides and workbooks from the content
// page, and the pages' buttons.
#include "launcher/window/MainFrmU.h"

#include "launcher/window/MainFrmBuilder.h"
#include "platform/FolderListing.h"
#include "platform/pdf/PdfViewer.h"
#include "spreadsheet/window/SpreadsheetModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

int TMainFrm::ActivePageIndex() const
{
    return m_ui.PageControl_Main->currentIndex();
}

void TMainFrm::ShowPage(int index)
{
    m_ui.PageControl_Main->setCurrentIndex(index);
}

void TMainFrm::WireDocumentPages()
{
    WireButton(m_ui.ToolButton_BackPDF, &TMainFrm::ToolButton_BackPDFClick);
    WireButton(m_ui.ToolButton_OpenAsPDF, &TMainFrm::ToolButton_OpenAsPDFClick);
    WireButton(m_ui.ToolButton_BackExcel, &TMainFrm::ToolButton_BackExcelClick);
    WireButton(m_ui.ToolButton_SaveExcel, &TMainFrm::ToolButton_SaveExcelClick);
    m_ui.ToolButton_SaveExcel->setShortcut(QKeySequence::Save);   // while the page shows
    WireEvents(m_ui.Label_ExcelForm, {.doubleClick = &TMainFrm::Label_ExcelFormDblClick});
    WireButton(m_ui.ToolButton_BackVideo, &TMainFrm::ToolButton_BackVideoClick);
    WireButton(m_ui.ToolButton_OpenAsVideo, &TMainFrm::ToolButton_OpenAsVideoClick);
}

PdfViewer& TMainFrm::PdfPage()
{
    if (!m_pdfViewer) {
        m_pdfViewer = Pdf().makePdfViewer();
        PlaceOnDemandControl(this, m_pdfViewer, "dxPDFViewer_PDF");
    }
    return *m_pdfViewer;
}

WorkbookPage& TMainFrm::SpreadsheetPage()
{
    if (!m_workbookPage) {
        std::unique_ptr<WorkbookPage> page = Spreadsheet().makeWorkbookPage(
            [this] { Guarded([this] { dxSpreadSheet_ExcelEdited(m_workbookPage->sheet()); }); },
            [this](const QString& cell) {
                Guarded([this, &cell] { Spreadsheet().showCircularReference(m_seams.messageBoxes, this, cell); });
            });
        PlaceOnDemandControl(this, page->formulaBar(), "dxSpreadSheetFormulaBar_Excel");
        PlaceOnDemandControl(this, page->sheet(), "dxSpreadSheet_Excel");
        m_workbookPage = std::move(page);
    }
    return *m_workbookPage;
}

// A guide that cannot be loaded leaves the page in front as it was.
void TMainFrm::HandOverPdf(const QString& path)
{
    Unit.ReturnPageIndex = ActivePageIndex();
    Unit.CurrentPdfFile = path;
    PdfViewer& viewer = PdfPage();
    viewer.loadFromFile(path);
    viewer.setHandTool(true);
    m_ui.Label_PDFName->setText(BaseName(path));
    m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_PDF);
}

void TMainFrm::ToolButton_BackPDFClick(QWidget*)
{
    ShowPage(Unit.ReturnPageIndex);
}

void TMainFrm::ToolButton_OpenAsPDFClick(QWidget*)
{
    m_seams.shell.open(Unit.CurrentPdfFile);
}

namespace {

// When a file was last modified, and its size: what tells that another program (or the
// spreadsheet window) saved over it.
std::pair<QDateTime, qint64> FileStamp(const QString& path)
{
    const QFileInfo file(path);
    return {file.lastModified(), file.size()};
}

} // namespace

// A workbook that cannot be loaded leaves the page and the current file as they were.
// The workbook shown has the keyboard.
void TMainFrm::HandOverSpreadsheet(const QString& path)
{
    Unit.ReturnPageIndex = ActivePageIndex();
    SpreadsheetPage().loadFromFile(path);
    Unit.CurrentExcelFile = path;
    m_spreadsheetFileStamp = FileStamp(path);
    m_ui.Label_ExcelName->setText(BaseName(path));
    m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Excelz);
    SpreadsheetPage().sheet()->setFocus();
}

// Before anything leaves the spreadsheet page: an edited workbook is saved, discarded or
// kept (Cancel, or a failed save: Unit.SpreadsheetModified then stays set and the caller
// stays). Whatever does not end in Cancel forgets the current workbook.
void TMainFrm::PageControl_MainChange(QWidget*)
{
    if (Unit.SpreadsheetModified) {
        const MessageButton answer = m_seams.messageBoxes.show(
            this, QStringLiteral("Confirm"),
            QStringLiteral("Want to save your changes to '%1'").arg(LastPathComponent(Unit.CurrentExcelFile)),
            MessageIcon::Question, {MessageButton::Yes, MessageButton::No, MessageButton::Cancel});
        if (answer == MessageButton::Cancel) {
            m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Excelz);
            return;
        }
        if (answer == MessageButton::Yes && !SaveSpreadsheetPage()) {
            m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Excelz);
            return;
        }
    }
    Unit.CurrentExcelFile.clear();
    Unit.SpreadsheetModified = false;
}

// Runs the unsaved-changes check; whether the caller may go on.
bool TMainFrm::MayLeaveSpreadsheet()
{
    PageControl_MainChange(this);
    return !Unit.SpreadsheetModified;
}

void TMainFrm::ToolButton_BackExcelClick(QWidget*)
{
    if (MayLeaveSpreadsheet())
        ShowPage(Unit.ReturnPageIndex);
}

void TMainFrm::ToolButton_SaveExcelClick(QWidget*)
{
    SaveSpreadsheetPage();
}

bool TMainFrm::SaveSpreadsheetPage()
{
    if (FileStamp(Unit.CurrentExcelFile) != m_spreadsheetFileStamp
        && m_seams.messageBoxes.show(this, QStringLiteral("Confirm"),
                                     QStringLiteral("'%1' has changed since it was opened here. Overwrite it with "
                                                    "the workbook shown here?")
                                         .arg(LastPathComponent(Unit.CurrentExcelFile)),
                                     MessageIcon::Warning, {MessageButton::Yes, MessageButton::No})
               != MessageButton::Yes)
        return false;
    SpreadsheetPage().saveToFile(Unit.CurrentExcelFile);
    m_spreadsheetFileStamp = FileStamp(Unit.CurrentExcelFile);
    return true;
}

void TMainFrm::dxSpreadSheet_ExcelEdited(QWidget*)
{
    Unit.SpreadsheetModified = true;
}

// The workbook opens in the spreadsheet window as stored on disk, whatever the answer
// to the unsaved-changes question; the main window shows the welcome page meanwhile.
void TMainFrm::Label_ExcelFormDblClick(QWidget*)
{
    const QString file = Unit.CurrentExcelFile;
    PageControl_MainChange(this);
    m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Welcome);
    QCoreApplication::processEvents();
    Spreadsheet().openSpreadsheetWindow(file, m_seams.messageBoxes);
}

// A video opens in the user's player; the page in front stays.
void TMainFrm::HandOverVideo(const QString& path)
{
    Unit.ReturnPageIndex = ActivePageIndex();
    Unit.CurrentVideoFile = path;
    m_ui.Label_VideoName->setText(BaseName(path));
    m_seams.shell.open(path);
}

void TMainFrm::ToolButton_BackVideoClick(QWidget*)
{
    ShowPage(Unit.ReturnPageIndex);
}

void TMainFrm::ToolButton_OpenAsVideoClick(QWidget*)
{
    m_seams.shell.open(Unit.CurrentVideoFile);
}
