/*
 * Lays a document's pages out top to bottom in a scroll area, fitted to the viewport width, and
 * paints only those in view. setDocument resets the per-document state and bumps m_generation;
 * relayout derives each page's top from its point size, an unread size taking page 0's. paintEvent
 * asks the multithreaded renderer for each shown page missing at its current pixel size, and
 * imageRendered keeps only replies to pending requests. Once a page is painted at its right size,
 * a thread reads every size and queues them back to the GUI thread.
 */
#include "platform/pdf/PdfPageView.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMargin = 6;         // around the pages
constexpr int kSpacing = 3;        // between two pages
// Above this many stored images, dropFarImages evicts those farthest from the top page.
constexpr int kKeptImages = 12;    // rendered pages kept

// A page's size in points as read, or A4's when the document gives none.
QSizeF SizeOrA4(QSizeF points)
{
    // QSizeF::isEmpty is true for a zero or negative width or height, so such a size never reaches
    // the height division in relayout.
    return points.isEmpty() ? QSizeF(595, 842) : points;
}

} // namespace

void DeletePageRenderer(QPdfPageRenderer* renderer)
{
    // Null is accepted, so a renderer that was never made can be passed.
    if (!renderer)
        return;
    renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    delete renderer;
}

PdfPageView::PdfPageView(QWidget* parent)
    : QAbstractScrollArea(parent), m_renderer(new QPdfPageRenderer(this))
{
    m_renderer->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
    // The size and options given back are ignored: the request id alone ties a reply to what was
    // asked.
    connect(m_renderer, &QPdfPageRenderer::pageRendered, this,
            [this](int page, QSize, const QImage& image, QPdfDocumentRenderOptions, quint64 request) {
                imageRendered(page, image, request);
            });
    // Pages are always as wide as the viewport, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

PdfPageView::~PdfPageView()
{
    // The size thread reads the document and posts to this object, so it is joined before any
    // member goes away.
    stopReadingSizes();
    DeletePageRenderer(m_renderer);
}

void PdfPageView::setDocument(QPdfDocument* document)
{
    // The renderer waits for a render of the old document in progress; what it was still
    // asked for comes back under requests that are no longer known, and is dropped.
    stopReadingSizes();
    // Sizes queued by a thread of the previous document carry the old generation and are dropped.
    ++m_generation;
    m_renderer->setDocument(document);
    m_document = document;
    m_requests.clear();
    m_requestedSizes.clear();
    m_images.clear();
    m_pointSizes = QList<QSizeF>(document ? std::max(0, document->pageCount()) : 0);
    m_firstPagePainted = false;
    // Page 0 is read at once because relayout lends its size to every page not read yet.
    if (!m_pointSizes.isEmpty())
        readSize(0);
    // With no tops, topPage gives -1 in relayout, so no scroll position of the old document is
    // carried over.
    m_tops.clear();
    relayout();
    verticalScrollBar()->setValue(0);
    readShownSizes();
    viewport()->update();
}

void PdfPageView::readSize(int page)
{
    m_pointSizes[page] = SizeOrA4(m_document->pagePointSize(page));
}

void PdfPageView::startReadingSizes()
{
    const QPdfDocument* document = m_document;
    const qsizetype pages = m_pointSizes.size();
    // The document and page count are captured by value; the members may change only after
    // stopReadingSizes has joined this thread.
    m_sizeReader = std::thread([this, document, pages, generation = m_generation] {
        QList<QSizeF> sizes(pages);
        // The stop flag is checked before each page, so a join waits for one page read at most.
        for (qsizetype page = 0; page < pages && !m_stopReadingSizes; ++page)
            sizes[page] = document->pagePointSize(int(page));
        // A stopped reader posts nothing, so a partial list is never applied.
        if (m_stopReadingSizes)
            return;
        QMetaObject::invokeMethod(this, [this, sizes, generation] {
            if (generation != m_generation)
                return;
            for (qsizetype page = 0; page < sizes.size(); ++page)
                m_pointSizes[page] = SizeOrA4(sizes[page]);
            relayout();
        }, Qt::QueuedConnection);
    });
}

void PdfPageView::stopReadingSizes()
{
    if (!m_sizeReader.joinable())
        return;
    m_stopReadingSizes = true;
    m_sizeReader.join();
    // Cleared so the next document's reader is not stopped at once.
    m_stopReadingSizes = false;
}

void PdfPageView::relayout()
{
    const int anchor = topPage();
    // The offset into the top page is kept: with page 3 at 2000 and the bar at 2050, an offset of
    // 50 puts the bar at 2450 if page 3 moves to 2400.
    const int offset = anchor >= 0 ? verticalScrollBar()->value() - m_tops[anchor] : 0;
    // At least 1, so page heights stay positive on a tiny viewport.
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    const QSizeF assumed = SizeOrA4(m_pointSizes.value(0));
    m_tops.resize(m_pointSizes.size());
    int y = kMargin;
    for (int page = 0; page < m_pointSizes.size(); ++page) {
        const QSizeF points = m_pointSizes[page].isEmpty() ? assumed : m_pointSizes[page];
        m_tops[page] = y;
        // At a width of 588, an A4 page is qRound(588 × 842 / 595) = 832 pixels tall, followed by
        // 3 of spacing.
        y += qRound(width * points.height() / points.width()) + kSpacing;
    }
    m_contentHeight = y - kSpacing + kMargin;
    // The whole view is painted again below: the moves of the scroll bar need no scrolling.
    const QSignalBlocker quiet(verticalScrollBar());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    if (anchor >= 0 && anchor < m_tops.size())
        verticalScrollBar()->setValue(m_tops[anchor] + offset);
    viewport()->update();
}

QRect PdfPageView::pageRect(int page) const
{
    // A page ends where the next one's spacing begins; the last ends at the bottom margin.
    const int bottom = page + 1 < m_tops.size() ? m_tops[page + 1] - kSpacing : m_contentHeight - kMargin;
    return QRect(kMargin, m_tops[page], std::max(1, viewport()->width() - 2 * kMargin), bottom - m_tops[page]);
}

int PdfPageView::topPage() const
{
    if (m_tops.isEmpty())
        return -1;
    // A page's margin above it counts as its own.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), verticalScrollBar()->value() + kMargin);
    // With tops 6 and 841 and the bar at 0, the first top above 6 is page 1's, so page 0 is at the
    // top; a value above every top still gives page 0.
    return std::max(0, int(after - m_tops.begin()) - 1);
}

void PdfPageView::jumpToPage(int page)
{
    if (page < 0 || page >= m_tops.size())
        return;
    // The page's top margin is placed at the view's top, which topPage counts as that page's.
    verticalScrollBar()->setValue(m_tops[page] - kMargin);
    readShownSizes();
}

void PdfPageView::readShownSizes()
{
    const int bottom = verticalScrollBar()->value() + viewport()->height();
    bool read = false;
    for (int page = std::max(0, topPage()); page < m_tops.size() && m_tops[page] < bottom; ++page) {
        if (m_pointSizes[page].isEmpty()) {
            readSize(page);
            read = true;
        }
    }
    // Relayout runs only when a size was read, keeping the top page where it is.
    if (read)
        relayout();
}

// The deltas are unused: the viewport is painted again from the scroll bar's value.
void PdfPageView::scrollContentsBy(int, int)
{
    readShownSizes();
    viewport()->update();
}

void PdfPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    readShownSizes();
}

void PdfPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int top = verticalScrollBar()->value();
    const qreal pixelRatio = devicePixelRatioF();
    for (int page = std::max(0, topPage()); page < m_tops.size() && m_tops[page] < top + viewport()->height(); ++page) {
        const QRect rect = pageRect(page).translated(0, -top);
        painter.fillRect(rect, Qt::white);
        // Sizes are in device pixels: a 588 by 832 page at a ratio of 2 is asked for at 1176 by
        // 1664.
        const QSize pixels = (QSizeF(rect.size()) * pixelRatio).toSize();
        const auto image = m_images.constFind(page);
        // A page rendered at another width shows, stretched, until it is rendered again.
        if (image != m_images.cend())
            painter.drawImage(rect, *image);
        if (image != m_images.cend() && image->size() == pixels) {
            // The first page painted at its exact size, whichever page that is, starts the size
            // reader once per document.
            if (!m_firstPagePainted) {
                m_firstPagePainted = true;
                // Reading the other pages' sizes waits until the first page is shown.
                startReadingSizes();
                // Queued, so the receivers run after this paint event returns.
                QMetaObject::invokeMethod(this, &PdfPageView::firstPagePainted, Qt::QueuedConnection);
            }
        } else if (m_requestedSizes.value(page) != pixels) {
            // A zero id is not recorded, so the next paint asks again.
            if (const quint64 request = m_renderer->requestPage(page, pixels)) {
                m_requests.insert(request, page);
                m_requestedSizes.insert(page, pixels);
            }
        }
    }
}

void PdfPageView::imageRendered(int page, const QImage& image, quint64 request)
{
    if (!m_requests.remove(request))
        return; // asked for a document that is no longer shown
    // Forgetting the asked size lets the next paint ask again if this image's size no longer
    // matches.
    m_requestedSizes.remove(page);
    m_images.insert(page, image);
    dropFarImages();
    viewport()->update();
}

void PdfPageView::dropFarImages()
{
    const int shown = topPage();
    while (m_images.size() > kKeptImages) {
        // Distance is counted from the top page: with page 20 at the top and pages 10 to 22
        // stored, page 10 goes first.
        const auto farthest = std::max_element(m_images.keyBegin(), m_images.keyEnd(), [shown](int a, int b) {
            return std::abs(a - shown) < std::abs(b - shown);
        });
        m_images.remove(*farthest);
    }
}
