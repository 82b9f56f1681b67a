#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <atomic>
#include <thread>

class QPdfDocument;
class QPdfPageRenderer;

// The pages of a PDF document one below the other, each fitted to the width, scrolled
// continuously. A long document shows its first page as soon as a short one does: a
// page's size is read when it comes into view, the others' on a thread of their own once
// the first page is shown (until then a page counts as large as the first), and a page is
// rendered, on a thread of its own too, only when it is shown.
class PdfPageView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit PdfPageView(QWidget* parent = nullptr);
    ~PdfPageView() override;

    // Shows `document` from its first page; null shows none. The document must stay until
    // the next call or the view's end.
    void setDocument(QPdfDocument* document);
    // Scrolls so that `page` starts at the top.
    void jumpToPage(int page);
    // The page at the top of the view; -1 without a document.
    int topPage() const;

signals:
    // The first page has been painted with its content, once per document.
    void firstPagePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A page's place in the view at its current width.
    QRect pageRect(int page) const;
    // Lays the pages out again, keeping the page at the top where it is.
    void relayout();
    void readSize(int page);
    // Reads the sizes of all pages on a thread; they are laid out when all are read.
    void startReadingSizes();
    void stopReadingSizes();
    // Reads the sizes of the pages in view, when not read yet.
    void readShownSizes();
    void imageRendered(int page, const QImage& image, quint64 request);
    // Keeps the rendered pages nearest to the view only.
    void dropFarImages();

    QPdfDocument* m_document = nullptr;
    QPdfPageRenderer* m_renderer;
    QList<QSizeF> m_pointSizes;         // per page; empty until read
    QList<int> m_tops;                  // per page, its top in pixels at the current width
    int m_contentHeight = 0;
    QHash<int, QImage> m_images;        // rendered pages, at the size they were asked for
    QHash<quint64, int> m_requests;     // the current document's pending renders, by request
    QHash<int, QSize> m_requestedSizes; // and the size each page was asked for
    std::thread m_sizeReader;
    std::atomic<bool> m_stopReadingSizes = false;
    int m_generation = 0;               // counts documents: sizes read for an earlier one are dropped
    bool m_firstPagePainted = false;
};

// Deletes a renderer with its thread, after the page it is rendering, if any; the renders
// still waiting are dropped with it. (Back in single-threaded mode a renderer frees its
// thread, which Qt 6.4 leaks when it ends in multi-threaded mode.)
void DeletePageRenderer(QPdfPageRenderer* renderer);
