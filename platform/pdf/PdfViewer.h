#pragma once

#include "platform/ProgramModule.h"

#include <QWidget>

// A PDF viewer: the pages of a guide and a navigation pane beside them. With the hand
// tool on, dragging moves the page instead of selecting text. It lives in the PDF module
// ("liblumora-pdf.so", with Qt Pdf), loaded the first time a guide is shown.
class PdfViewer : public QWidget {
public:
    using QWidget::QWidget;

    // Loads a document, replacing the one shown. Raises an error naming the file and the
    // reason when it cannot be loaded; the viewer then keeps what it showed.
    virtual void loadFromFile(const QString& path) = 0;
    virtual void setHandTool(bool on) = 0;
    virtual bool handTool() const = 0;
};

struct PdfModule {
    // A new viewer, without a parent.
    PdfViewer* (*makePdfViewer)();
};

// The module's entries, loaded at the first call; raises a LumoraError when it cannot be.
inline const PdfModule& Pdf()
{
    return LoadProgramModule<PdfModule>("pdf", "lumora_pdf_module");
}
