#pragma once

#include "platform/pdf/PdfViewer.h"

class PdfPageView;
class QListView;
class QPdfBookmarkModel;
class QPdfDocument;
class QTreeView;
class ThumbnailModel;

// The PDF viewer on Qt Pdf: the pages scroll continuously, fitted to the width; a
// navigation pane beside them shows page thumbnails and the document's bookmarks.
class QtPdfViewer final : public PdfViewer {
public:
    explicit QtPdfViewer(QWidget* parent = nullptr);

    void loadFromFile(const QString& path) override;
    void setHandTool(bool on) override;
    bool handTool() const override { return m_handTool; }

    QPdfDocument* document() const { return m_document; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPdfDocument* m_document;
    PdfPageView* m_view;
    QPdfBookmarkModel* m_bookmarkModel;
    ThumbnailModel* m_thumbnailModel;
    QListView* m_thumbnails;
    QTreeView* m_bookmarks;
    bool m_handTool = false;
    QPoint m_dragFrom;
};
