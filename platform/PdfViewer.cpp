#include "platform/PdfViewer.h"

#include "platform/LumoraError.h"
#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

namespace {

constexpr int kThumbnailWidth = 96;

QString LoadErrorText(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("not a PDF document");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("the document is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("unsupported security scheme");
    default: return QStringLiteral("the document cannot be read");
    }
}

} // namespace

PdfViewer::PdfViewer(QWidget* parent)
    : QWidget(parent),
      m_document(new QPdfDocument(this)),
      m_view(new QPdfView(this)),
      m_bookmarkModel(new QPdfBookmarkModel(this)),
      m_thumbnails(new QListWidget),
      m_bookmarks(new QTreeView),
      m_thumbnailTimer(new QTimer(this))
{
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setDocument(m_document);
    m_view->viewport()->installEventFilter(this);

    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setIconSize({kThumbnailWidth, kThumbnailWidth * 3 / 2});
    connect(m_thumbnails, &QListWidget::currentRowChanged, this,
            [this](int page) { m_view->pageNavigator()->jump(page, {}); });

    m_bookmarkModel->setDocument(m_document);
    m_bookmarks->setModel(m_bookmarkModel);
    m_bookmarks->setHeaderHidden(true);
    connect(m_bookmarks, &QTreeView::activated, this, [this](const QModelIndex& index) {
        m_view->pageNavigator()->jump(index.data(int(QPdfBookmarkModel::Role::Page)).toInt(), {});
    });

    auto* pane = new QTabWidget;
    pane->addTab(m_thumbnails, tr("Thumbnails"));
    pane->addTab(m_bookmarks, tr("Bookmarks"));
    auto* splitter = new QSplitter;
    splitter->addWidget(pane);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kThumbnailWidth + 40, 600});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Thumbnails are drawn one at a time between other events, so a long guide opens at once.
    connect(m_thumbnailTimer, &QTimer::timeout, this, &PdfViewer::renderNextThumbnail);
}

void PdfViewer::loadFromFile(const QString& path)
{
    // The PDF reader opens the path as it is: a FIFO would block it.
    if (QFileInfo::exists(path) && !IsRegularFile(path))
        throw LumoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, NotRegularFileReason()));
    auto* loaded = new QPdfDocument(this);
    const QPdfDocument::Error error = loaded->load(path);
    if (error != QPdfDocument::Error::None) {
        delete loaded;
        throw LumoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, LoadErrorText(error)));
    }
    m_view->setDocument(loaded);
    m_bookmarkModel->setDocument(loaded);
    delete m_document;
    m_document = loaded;
    m_thumbnails->clear();
    for (int page = 0; page < m_document->pageCount(); ++page)
        m_thumbnails->addItem(QString::number(page + 1));
    m_nextThumbnail = 0;
    m_thumbnailTimer->start(0);
}

void PdfViewer::renderNextThumbnail()
{
    if (m_nextThumbnail >= m_document->pageCount()) {
        m_thumbnailTimer->stop();
        return;
    }
    const QSizeF points = m_document->pagePointSize(m_nextThumbnail);
    const QSize size(kThumbnailWidth, points.width() > 0 ? int(kThumbnailWidth * points.height() / points.width())
                                                         : kThumbnailWidth);
    m_thumbnails->item(m_nextThumbnail)->setIcon(QPixmap::fromImage(m_document->render(m_nextThumbnail, size)));
    ++m_nextThumbnail;
}

void PdfViewer::setHandTool(bool on)
{
    m_handTool = on;
    m_view->viewport()->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// The hand tool: a drag moves the page by the distance the pointer moves.
bool PdfViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view->viewport() || !m_handTool)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragFrom = static_cast<QMouseEvent*>(event)->position().toPoint();
        m_view->viewport()->setCursor(Qt::ClosedHandCursor);
        return true;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint moved = mouse->position().toPoint() - m_dragFrom;
        m_dragFrom = mouse->position().toPoint();
        m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value() - moved.x());
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() - moved.y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_view->viewport()->setCursor(Qt::OpenHandCursor);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
