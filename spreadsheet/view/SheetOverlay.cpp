/*
 * Draws a sheet's pictures and comments in a widget laid over the grid's viewport and handles
 * mouse work on the pictures. The widget itself ignores the mouse. It gets mouse events through
 * event filters on the grid's viewport and on each frozen pane's viewport, and key events through
 * a filter on the grid. Picture anchors are a cell plus an offset and size in EMUs; they map to
 * viewport pixels through the headers' section positions and the zoom, and placeAt maps a
 * rectangle back. A drag moves a selected picture, or resizes it from the corner handle, and the
 * new place is written to the workbook on release. Decoded images are cached and the cache is
 * cleared on model resets and markup changes.
 */
#include "spreadsheet/view/SheetOverlay.h"

#include "spreadsheet/view/SheetGrid.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace spreadsheet {

namespace {

// Side of the resize handle drawn at a selected picture's bottom-right corner.
constexpr int kHandleSize = 8;
// Fixed width of a comment box; its height follows the wrapped text.
constexpr int kCommentWidth = 170;
const QColor CommentFill(0xFF, 0xFF, 0xE1);

// The position in the viewport of the header's section `section`, also beyond the
// sections the model offers so far (those have the default size). The first `frozen`
// sections do not scroll: a frozen pane shows them where they are unscrolled.
int SectionPosition(const QHeaderView& header, int section, int frozen)
{
    if (section < frozen)
        return header.sectionPosition(section);
    const int last = header.count() - 1;
    if (last < 0)
        return section * header.defaultSectionSize();
    if (section <= last)
        return header.sectionViewportPosition(section);
    // Beyond the offered sections the position is extrapolated with the default size: if the last
    // section 59 sits at 1000 and is 20 px, section 62 at default 20 px lies at 1000 + 20 + 2 * 20
    // = 1060.
    return header.sectionViewportPosition(last) + header.sectionSize(last) + (section - last - 1) * header.defaultSectionSize();
}

// Where the first `frozen` sections end in the viewport: the band of the frozen pane.
int FrozenExtent(const QHeaderView& header, int frozen)
{
    // Adding the offset undoes the scroll: with two 20 px frozen sections scrolled by 100, section
    // 2 sits at -60 in the viewport, so the band ends at 40.
    return frozen > 0 ? SectionPosition(header, frozen, 0) + header.offset() : 0;
}

// The section at a position in the viewport and the position's offset in it.
std::pair<int, int> SectionAt(const QHeaderView& header, int position, int frozen)
{
    // Positions inside the frozen band are already unscrolled and the rest get the scroll added.
    // Subtracting the offset again turns that into the viewport position that logicalIndexAt
    // expects.
    const int unscrolled = position < FrozenExtent(header, frozen) ? position : position + header.offset();
    int section = header.logicalIndexAt(std::max(0, unscrolled - header.offset()));
    if (section < 0)
        section = std::max(0, header.count() - 1);
    return {section, unscrolled - header.sectionPosition(section)};
}

} // namespace

SheetOverlay::SheetOverlay(SheetGrid& grid)
    : QWidget(&grid), m_grid(grid)
{
    // Laid over the viewport and, once the sheet has them, over the frozen panes, which the
    // mouse reaches through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Follows the viewport's geometry from here on through the Resize and Move events the filter
    // sees.
    setGeometry(grid.viewport()->geometry());
    watch(*grid.viewport());
    grid.installEventFilter(this);
    for (QScrollBar* bar : {grid.horizontalScrollBar(), grid.verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    // A reset may show another sheet, so cached images, selection, drag and hover no longer apply.
    connect(&grid.sheetModel(), &QAbstractItemModel::modelReset, this, [this] {
        m_images.clear();
        m_selected = -1;
        m_drag.reset();
        m_hovered.reset();
        update();
    });
}

void SheetOverlay::watch(QWidget& viewport)
{
    viewport.installEventFilter(this);
    // Mouse tracking makes moves without a button pressed reach the filter, which shows comments
    // on hover.
    viewport.setMouseTracking(true);
}

QPoint SheetOverlay::cellCorner(int row, int column) const
{
    const Sheet& sheet = *shownSheet();
    // The overlay has the viewport's geometry, so viewport positions serve as overlay positions.
    return {SectionPosition(*m_grid.horizontalHeader(), column, sheet.frozenColumns()),
            SectionPosition(*m_grid.verticalHeader(), row, sheet.frozenRows())};
}

QRect SheetOverlay::visibleArea(int row, int column) const
{
    // What is anchored outside the frozen rows or columns scrolls under their pane.
    const Sheet& sheet = *shownSheet();
    QRect area = rect();
    if (column >= sheet.frozenColumns())
        area.setLeft(FrozenExtent(*m_grid.horizontalHeader(), sheet.frozenColumns()));
    if (row >= sheet.frozenRows())
        area.setTop(FrozenExtent(*m_grid.verticalHeader(), sheet.frozenRows()));
    return area;
}

double SheetOverlay::zoomScale() const
{
    return m_grid.zoom() / 100.0;
}

const Sheet* SheetOverlay::shownSheet() const
{
    const Workbook* workbook = m_grid.workbook();
    // Null when there is no workbook or the grid's sheet index is past the workbook's sheets.
    return workbook && m_grid.sheet() < workbook->sheetCount() ? &workbook->sheet(m_grid.sheet()) : nullptr;
}

void SheetOverlay::markupChanged()
{
    m_images.clear();
    const Sheet* sheet = shownSheet();
    // A selection past the current picture count is dropped.
    if (!sheet || m_selected >= int(sheet->pictures().size()))
        m_selected = -1;
    m_grid.viewport()->update();
    update();
}

void SheetOverlay::setCommentsShown(bool shown)
{
    m_commentsShown = shown;
    update();
}

void SheetOverlay::selectPicture(int index)
{
    const Sheet* sheet = shownSheet();
    // An index outside the pictures deselects.
    m_selected = sheet && index >= 0 && index < int(sheet->pictures().size()) ? index : -1;
    update();
}

QRect SheetOverlay::pictureRect(int index) const
{
    // Requires a shown sheet and a valid index; at() throws otherwise. The offset and size scale
    // with the zoom, while the anchor corner follows the headers.
    const Picture& picture = shownSheet()->pictures().at(std::size_t(index));
    const double scale = zoomScale();
    const auto pixels = [scale](qint64 emus) { return int(std::lround(double(emus) / EmuPerPixel * scale)); };
    return {cellCorner(picture.row, picture.column) + QPoint(pixels(picture.x), pixels(picture.y)),
            QSize(pixels(picture.width), pixels(picture.height))};
}

QRect SheetOverlay::commentRect(int row, int column) const
{
    const Comment* comment = shownSheet()->commentAt(row, column);
    const auto [right, top] = cellCorner(row, column + 1);
    const QFontMetrics metrics(font());
    // The text width is the box width less the 4 px insets drawComment uses on each side.
    const QRect text = metrics.boundingRect(QRect(0, 0, kCommentWidth - 8, 10000), Qt::TextWordWrap,
                                            comment ? comment->text.text : QString());
    // The box starts 12 px right of the cell's right edge and 4 px above its top (never above 0),
    // one line taller than the text for the author.
    return {right + 12, std::max(0, top - 4), kCommentWidth, metrics.height() + text.height() + 8};
}

const QImage& SheetOverlay::image(int index) const
{
    const auto& pictures = shownSheet()->pictures();
    // A different picture count rebuilds the whole cache. Data Qt cannot decode gives a null
    // image, which paintEvent draws as a placeholder.
    if (m_images.size() != pictures.size()) {
        m_images.assign(pictures.size(), QImage());
        for (std::size_t i = 0; i < pictures.size(); ++i)
            m_images[i] = QImage::fromData(pictures[i].image);
    }
    return m_images.at(std::size_t(index));
}

int SheetOverlay::pictureAt(const QPoint& point) const
{
    const Sheet* sheet = shownSheet();
    // Later pictures are painted over earlier ones, so the search runs backwards; only the part
    // outside the frozen panes' cover can be hit.
    for (int i = sheet ? int(sheet->pictures().size()) - 1 : -1; i >= 0; --i) {   // the topmost first
        const Picture& picture = sheet->pictures()[std::size_t(i)];
        if ((pictureRect(i) & visibleArea(picture.row, picture.column)).contains(point))
            return i;
    }
    return -1;
}

// Inverse of pictureRect: finds the cell under the top-left corner and the pixel offset in it,
// then converts pixels to EMUs by dividing out the zoom. The picture's other fields are kept.
Picture SheetOverlay::placeAt(int index, const QPoint& topLeft, const QSize& size) const
{
    Picture place = shownSheet()->pictures().at(std::size_t(index));
    const Sheet& sheet = *shownSheet();
    const auto [column, x] = SectionAt(*m_grid.horizontalHeader(), topLeft.x(), sheet.frozenColumns());
    const auto [row, y] = SectionAt(*m_grid.verticalHeader(), topLeft.y(), sheet.frozenRows());
    const double scale = zoomScale();
    const auto emus = [scale](int pixels) { return qint64(std::llround(pixels / scale * EmuPerPixel)); };
    place.column = column;
    place.row = row;
    place.x = emus(x);
    place.y = emus(y);
    place.width = emus(size.width());
    place.height = emus(size.height());
    return place;
}

void SheetOverlay::paintEvent(QPaintEvent*)
{
    const Sheet* sheet = shownSheet();
    if (!sheet)
        return;
    QPainter painter(this);
    for (int i = 0; i < int(sheet->pictures().size()); ++i) {
        // During a drag the selected picture is painted at its dragged place, before the workbook
        // changes.
        const QRect rect = m_drag && i == m_selected ? m_drag->to : pictureRect(i);
        const Picture& anchor = sheet->pictures()[std::size_t(i)];
        if (!rect.intersects(visibleArea(anchor.row, anchor.column)))
            continue;
        painter.setClipRect(visibleArea(anchor.row, anchor.column));
        if (const QImage& picture = image(i); !picture.isNull()) {
            painter.drawImage(rect, picture);
        } else {   // a format Qt does not draw (EMF, ...)
            painter.fillRect(rect, QColor(0xF0, 0xF0, 0xF0));
            painter.setPen(Qt::gray);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        if (i == m_selected) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            painter.fillRect(QRect(rect.bottomRight() - QPoint(kHandleSize - 1, kHandleSize - 1), QSize(kHandleSize, kHandleSize)),
                             palette().color(QPalette::Highlight));
        }
    }
    // Comments are painted after all pictures, so they lie on top; the hovered one shows even when
    // comments are hidden.
    for (const Comment& comment : sheet->comments()) {
        if (m_commentsShown || m_hovered == std::pair{comment.row, comment.column}) {
            painter.setClipRect(visibleArea(comment.row, comment.column));
            drawComment(painter, comment);
        }
    }
}

void SheetOverlay::drawComment(QPainter& painter, const Comment& comment) const
{
    const QRect box = commentRect(comment.row, comment.column);
    const QPoint corner = cellCorner(comment.row, comment.column + 1);
    painter.setPen(Qt::black);
    // Leader line from the cell's top-right corner to the box, 6 px below its top.
    painter.drawLine(corner, box.topLeft() + QPoint(0, 6));
    painter.setBrush(CommentFill);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    // The author in bold, the text below.
    const QRect text = box.adjusted(4, 4, -4, -4);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(text, Qt::TextSingleLine, comment.author + u':');
    painter.setFont(font());
    // The text starts one line of the font below the author.
    painter.drawText(text.adjusted(0, QFontMetrics(font()).height(), 0, 0), Qt::TextWordWrap, comment.text.text);
}

bool SheetOverlay::mousePress(const QMouseEvent& event, const QPoint& point, const QModelIndex& index)
{
    if (event.button() != Qt::LeftButton)
        return false;
    if (event.modifiers() & Qt::ControlModifier) {
        // Ctrl-click on a hyperlink cell takes the click for the link instead of selecting.
        if (const Hyperlink* link = index.isValid() ? shownSheet()->hyperlinkAt(index.row(), index.column()) : nullptr) {
            emit linkActivated(*link);
            return true;
        }
    }
    const int picture = pictureAt(point);
    if (picture < 0) {
        if (m_selected >= 0)
            selectPicture(-1);
        // A click off the pictures deselects but returns false, so the grid still handles the
        // click.
        return false;
    }
    selectPicture(picture);
    const QRect rect = pictureRect(picture);
    // The hit area is 9 px square, one pixel larger up and left than the 8 px handle drawn.
    const QRect handle(rect.bottomRight() - QPoint(kHandleSize, kHandleSize), QSize(kHandleSize + 1, kHandleSize + 1));
    m_drag = Drag{point, rect, rect, handle.contains(point)};
    // The grid takes focus so that Delete and Escape reach this filter for the selected picture.
    m_grid.setFocus();
    return true;
}

void SheetOverlay::mouseMove(const QPoint& point, const QModelIndex& index)
{
    if (m_drag) {
        const QPoint delta = point - m_drag->start;
        // Resizing keeps the top-left corner and never shrinks below the handle size; moving
        // translates the whole rectangle.
        m_drag->to = m_drag->resizing ? QRect(m_drag->from.topLeft(), (m_drag->from.size() + QSize(delta.x(), delta.y())).expandedTo({kHandleSize, kHandleSize}))
                                      : m_drag->from.translated(delta);
        update();
        return;
    }
    std::optional<std::pair<int, int>> hovered;
    if (index.isValid() && shownSheet() && shownSheet()->commentAt(index.row(), index.column()))
        hovered = std::pair{index.row(), index.column()};
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void SheetOverlay::mouseRelease()
{
    // Called only while a drag runs. An unchanged rectangle, as after a plain click, selects
    // without touching the workbook.
    const Drag drag = *std::exchange(m_drag, std::nullopt);
    if (drag.to != drag.from) {
        Workbook& workbook = *m_grid.workbook();
        workbook.setPicturePlace(m_grid.sheet(), m_selected, placeAt(m_selected, drag.to.topLeft(), drag.to.size()));
    }
    update();
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_grid) {
        // A frozen pane added to the grid gets its viewport watched, and the overlay is raised
        // above the new child so that it stays on top.
        if (event->type() == QEvent::ChildPolished) {
            // A frozen pane: the mouse reaches the pictures over it through its viewport.
            if (auto* pane = qobject_cast<QAbstractItemView*>(static_cast<QChildEvent*>(event)->child()))
                watch(*pane->viewport());
            raise();
        }
        // Keys concern the overlay only while a picture is selected; otherwise the grid gets them.
        if (event->type() != QEvent::KeyPress || m_selected < 0)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            // The selection is cleared before removal, so nothing refers to the removed index.
            const int picture = std::exchange(m_selected, -1);
            m_grid.workbook()->removePicture(m_grid.sheet(), picture);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            selectPicture(-1);
            return true;
        }
        return false;
    }
    auto* viewport = static_cast<QWidget*>(watched);
    const auto mouse = [&]() -> const QMouseEvent& { return static_cast<const QMouseEvent&>(*event); };
    // Where the mouse is over the overlay, and the cell under it in the view it is over.
    const auto point = [&] { return mapFrom(&m_grid, viewport->mapTo(&m_grid, mouse().position().toPoint())); };
    const auto index = [&] {
        const auto* view = qobject_cast<const QAbstractItemView*>(viewport->parent());
        return view ? view->indexAt(mouse().position().toPoint()) : QModelIndex();
    };
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
        // Only the grid's own viewport decides the overlay's geometry; the panes lie inside it.
        if (viewport == m_grid.viewport())
            setGeometry(viewport->geometry());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double click is treated like a press, so it cannot start cell editing over a picture.
        return shownSheet() && mousePress(mouse(), point(), index());
    case QEvent::MouseMove:
        mouseMove(point(), index());
        // Moves are consumed only while dragging; hovering still lets the view see them.
        return bool(m_drag);
    case QEvent::MouseButtonRelease:
        if (!m_drag)
            return false;
        mouseRelease();
        return true;
    case QEvent::Leave:
        if (m_hovered) {
            m_hovered.reset();
            update();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace spreadsheet
