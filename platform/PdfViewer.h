#pragma once

#include <QWidget>

class QListWidget;
class QPdfBookmarkModel;
class QPdfDocument;
class QPdfView;
class QTimer;
class QTreeView;

// A PDF viewer: the pages scroll continuously, fitted to the width; a navigation pane
// beside them shows page thumbnails and the document's bookmarks. With the hand tool on,
// dragging moves the page instead of selecting text.
class PdfViewer final : public QWidget {
public:
    explicit PdfViewer(QWidget* parent = nullptr);

    // Loads a document, replacing the one shown. Raises an error naming the file and the
    // reason when it cannot be loaded; the viewer then keeps what it showed.
    void loadFromFile(const QString& path);
    void setHandTool(bool on);
    bool handTool() const { return m_handTool; }

    QPdfDocument* document() const { return m_document; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void renderNextThumbnail();

    QPdfDocument* m_document;
    QPdfView* m_view;
    QPdfBookmarkModel* m_bookmarkModel;
    QListWidget* m_thumbnails;
    QTreeView* m_bookmarks;
    QTimer* m_thumbnailTimer;
    int m_nextThumbnail = 0;
    bool m_handTool = false;
    QPoint m_dragFrom;
};
