#include "platform/pdf/QtPdfViewer.h"

#include "platform/LumoraError.h"
#include "platform/RegularFile.h"
#include "platform/pdf/PdfPageView.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPixmap>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>

#include <utility>

namespace {

constexpr int kThumbnailWidth = 96;
constexpr int kThumbnailHeight = kThumbnailWidth * 3 / 2;
constexpr int kThumbnailMargin = 4;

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

// The pages' thumbnails for the navigation pane, made only for the rows the view shows:
// a row's thumbnail is asked of a render thread the first time the view paints the row,
// and the GUI thread only stores it when it arrives. Each document gets a renderer of its
// own, so that dropping the renderer drops the renders still pending for its document.
class ThumbnailModel final : public QAbstractListModel {
public:
    ThumbnailModel(QSize cellSize, QObject* parent) : QAbstractListModel(parent), m_cellSize(cellSize) {}

    // Shows the document's pages, or none for nullptr. The document must outlive its use
    // here: until the next call, or the model's end.
    void setDocument(QPdfDocument* document)
    {
        beginResetModel();
        DeletePageRenderer(std::exchange(m_renderer, nullptr));
        m_document = document;
        m_thumbnails.clear();
        if (document) {
            m_renderer = new QPdfPageRenderer(this);
            m_renderer->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
            m_renderer->setDocument(document);
            connect(m_renderer, &QPdfPageRenderer::pageRendered, this, [this](int page, QSize, const QImage& image) {
                m_thumbnails[page] = QPixmap::fromImage(image);
                emit dataChanged(index(page), index(page), {Qt::DecorationRole});
            });
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_document ? 0 : m_document->pageCount();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole: return QString::number(index.row() + 1);
        // The view lays its rows out by this size, without asking for their thumbnails.
        case Qt::SizeHintRole: return m_cellSize;
        case Qt::DecorationRole: return thumbnail(index.row());
        default: return {};
        }
    }

    ~ThumbnailModel() override { DeletePageRenderer(m_renderer); }

private:
    // The page's thumbnail; until it is made, a blank page of its size.
    QPixmap thumbnail(int page) const
    {
        const auto made = m_thumbnails.constFind(page);
        if (made != m_thumbnails.cend() && !made->isNull())
            return *made;
        const QSizeF points = m_document->pagePointSize(page);
        const QSize size(kThumbnailWidth, points.width() > 0 ? qRound(kThumbnailWidth * points.height() / points.width())
                                                             : kThumbnailWidth);
        if (made == m_thumbnails.cend()) {
            m_renderer->requestPage(page, size);
            m_thumbnails.insert(page, {});  // asked for
        }
        QPixmap blank(size);
        blank.fill(Qt::white);
        return blank;
    }

    QSize m_cellSize;
    QPdfDocument* m_document = nullptr;
    QPdfPageRenderer* m_renderer = nullptr;
    mutable QHash<int, QPixmap> m_thumbnails;  // a null one while it is being made
};

QtPdfViewer::QtPdfViewer(QWidget* parent)
    : PdfViewer(parent),
      m_document(new QPdfDocument(this)),
      m_view(new PdfPageView(this)),
      m_bookmarkModel(new QPdfBookmarkModel(this)),
      m_thumbnails(new QListView),
      m_bookmarks(new QTreeView)
{
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setDocument(m_document);
    m_view->viewport()->installEventFilter(this);

    // With uniform item sizes, QListView measures one row (its last) instead of every row,
    // in icon mode as in list mode (icon mode still keeps a rectangle per row, of that size);
    // the model gives that size itself, so the view asks only the rows it paints for thumbnails.
    m_thumbnailModel = new ThumbnailModel({kThumbnailWidth + 2 * kThumbnailMargin,
                                           kThumbnailHeight + m_thumbnails->fontMetrics().height() + 3 * kThumbnailMargin},
                                          this);
    m_thumbnails->setModel(m_thumbnailModel);
    m_thumbnails->setUniformItemSizes(true);
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setWrapping(false);  // one column, as narrow as the pane
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setIconSize({kThumbnailWidth, kThumbnailHeight});
    connect(m_thumbnails->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& page) {
                if (page.isValid())
                    m_view->jumpToPage(page.row());
            });

    m_bookmarkModel->setDocument(m_document);
    m_bookmarks->setModel(m_bookmarkModel);
    m_bookmarks->setHeaderHidden(true);
    connect(m_bookmarks, &QTreeView::activated, this, [this](const QModelIndex& index) {
        m_view->jumpToPage(index.data(int(QPdfBookmarkModel::Role::Page)).toInt());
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

    // The thumbnails wait for the first page, so as not to compete with it.
    connect(m_view, &PdfPageView::firstPagePainted, this, [this] { m_thumbnailModel->setDocument(m_document); });
}

void QtPdfViewer::loadFromFile(const QString& path)
{
    // The PDF reader opens the path as it is: a FIFO would block it.
    if (QFileInfo::exists(path) && !IsRegularFile(path))
        throw LumoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, NotRegularFileReason()));
    // Created after the view and the thumbnails, it is destroyed after their renderers.
    auto* loaded = new QPdfDocument(this);
    const QPdfDocument::Error error = loaded->load(path);
    if (error != QPdfDocument::Error::None) {
        delete loaded;
        throw LumoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, LoadErrorText(error)));
    }
    m_view->setDocument(loaded);
    m_bookmarkModel->setDocument(loaded);
    m_thumbnailModel->setDocument(nullptr);
    delete m_document;
    m_document = loaded;
}

void QtPdfViewer::setHandTool(bool on)
{
    m_handTool = on;
    m_view->viewport()->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// The hand tool: a drag moves the page by the distance the pointer moves.
bool QtPdfViewer::eventFilter(QObject* watched, QEvent* event)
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

LUMORA_MODULE_ENTRY const PdfModule& lumora_pdf_module()
{
    static const PdfModule module{[]() -> PdfViewer* { return new QtPdfViewer; }};
    return module;
}
