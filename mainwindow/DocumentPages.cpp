// The document pages: hand-over of videos, PDF guides and workbooks from the content
// page, and the pages' buttons.
#include "app/MainFrmU.h"

#include "platform/FolderListing.h"
#include "platform/PdfViewer.h"

#include <QLabel>
#include <QStackedWidget>

int TMainFrm::ActivePageIndex() const
{
    return control<QStackedWidget>("PageControl_Main")->currentIndex();
}

void TMainFrm::ShowPage(int index)
{
    control<QStackedWidget>("PageControl_Main")->setCurrentIndex(index);
}

void TMainFrm::WireDocumentPages()
{
    WireButton("ToolButton_BackPDF", &TMainFrm::ToolButton_BackPDFClick);
    WireButton("ToolButton_OpenAsPDF", &TMainFrm::ToolButton_OpenAsPDFClick);
    WireButton("ToolButton_BackVideo", &TMainFrm::ToolButton_BackVideoClick);
    WireButton("ToolButton_OpenAsVideo", &TMainFrm::ToolButton_OpenAsVideoClick);
}

// A guide that cannot be loaded leaves the page in front as it was.
void TMainFrm::HandOverPdf(const QString& path)
{
    ReturnPageIndex = ActivePageIndex();
    CurrentPdfFile = path;
    auto* viewer = control<PdfViewer>("dxPDFViewer_PDF");
    viewer->loadFromFile(path);
    viewer->setHandTool(true);
    control<QLabel>("Label_PDFName")->setText(BaseName(path));
    control<QStackedWidget>("PageControl_Main")->setCurrentWidget(control<QWidget>("Page_PDF"));
}

void TMainFrm::ToolButton_BackPDFClick(QWidget*)
{
    ShowPage(ReturnPageIndex);
}

void TMainFrm::ToolButton_OpenAsPDFClick(QWidget*)
{
    m_seams.shell.open(CurrentPdfFile);
}

// A video opens in the user's player; the page in front stays.
void TMainFrm::HandOverVideo(const QString& path)
{
    ReturnPageIndex = ActivePageIndex();
    CurrentVideoFile = path;
    control<QLabel>("Label_VideoName")->setText(BaseName(path));
    m_seams.shell.open(path);
}

void TMainFrm::ToolButton_BackVideoClick(QWidget*)
{
    ShowPage(ReturnPageIndex);
}

void TMainFrm::ToolButton_OpenAsVideoClick(QWidget*)
{
    m_seams.shell.open(CurrentVideoFile);
}
