/*
 * Renders HTML through a private QTextDocument whose resource loading is replaced. The document's
 * text width is kept equal to the widget's width at all times except during heightForWidth's brief
 * measurement. Mouse moves, presses and releases are mapped to anchors through the document
 * layout. Hover changes become entered and exited signals, and a press and release on the same
 * anchor becomes a click.
 */
#include "launcher/window/HtmlLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

#include <utility>

namespace {

// A document that loads no resource: Qt's own would read any file a picture or a style
// sheet names (a FIFO would block it, /dev/zero would fill the memory). A picture gets a
// transparent pixel, which Qt draws at the size the picture asks for; without a picture
// Qt would try to read the file itself.
class SealedDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl&) override
    {
        // Every resource type other than images gets an empty QVariant; the single transparent
        // pixel is built once and shared by all documents.
        if (type != ImageResource)
            return QVariant();
        static const QImage transparent = [] {
            QImage pixel(1, 1, QImage::Format_ARGB32);
            pixel.fill(Qt::transparent);
            return pixel;
        }();
        return transparent;
    }
};

} // namespace

// The document is a child of the widget, so it is deleted with it.
HtmlLabel::HtmlLabel(QWidget* parent) : QWidget(parent), m_document(new SealedDocument(this))
{
    // With no document margin, text starts at the widget's edge and heightForWidth measures only
    // the text.
    m_document->setDocumentMargin(0);
    m_document->setDefaultFont(font());
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a parent layout ask how tall the wrapped text is at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HtmlLabel::setHtml(const QString& html)
{
    m_html = html;
    m_document->setHtml(html);
    m_document->setTextWidth(width());
    updateGeometry();
    update();
}

int HtmlLabel::heightForWidth(int width) const
{
    // The width is set only to measure and is then restored, so painting and anchorAt keep working
    // on the wrapping actually shown.
    m_document->setTextWidth(width);
    const int height = qCeil(m_document->size().height());
    m_document->setTextWidth(this->width());
    return height;
}

QSize HtmlLabel::sizeHint() const
{
    // Before the widget has a width, the document's idealWidth is used instead.
    const int width = this->width() > 0 ? this->width() : qCeil(m_document->idealWidth());
    return {width, heightForWidth(width)};
}

QSize HtmlLabel::minimumSizeHint() const
{
    // A zero minimum lets layouts shrink the label freely; the text wraps instead.
    return {0, 0};
}

void HtmlLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document draws text in QPalette::Text, so the colour of the widget's foreground role is
    // copied there.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.clip = rect();
    m_document->documentLayout()->draw(&painter, context);
}

void HtmlLabel::resizeEvent(QResizeEvent* event)
{
    m_document->setTextWidth(width());
    QWidget::resizeEvent(event);
}

void HtmlLabel::changeEvent(QEvent* event)
{
    // A font change or a direction change can alter the wrapping, so either one updates the
    // document's defaults and asks the layout for a new size.
    if (event->type() == QEvent::FontChange) {
        m_document->setDefaultFont(font());
        updateGeometry();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        QTextOption option = m_document->defaultTextOption();
        option.setTextDirection(layoutDirection());
        m_document->setDefaultTextOption(option);
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

QString HtmlLabel::anchorAt(const QPointF& position) const
{
    return m_document->documentLayout()->anchorAt(position);
}

void HtmlLabel::setHoveredAnchor(const QString& target)
{
    if (target == m_hoveredAnchor)
        return;
    // Moving straight from one anchor to another emits the exit for the old anchor before the
    // entry for the new one.
    const bool wasOverAnchor = !m_hoveredAnchor.isEmpty();
    m_hoveredAnchor = target;
    if (wasOverAnchor)
        emit anchorExited();
    if (!target.isEmpty())
        emit anchorEntered(target);
}

void HtmlLabel::mouseMoveEvent(QMouseEvent* event)
{
    setHoveredAnchor(anchorAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void HtmlLabel::mousePressEvent(QMouseEvent* event)
{
    // Only a left press can start a click; any other button clears the pressed anchor.
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->position()) : QString();
    QWidget::mousePressEvent(event);
}

void HtmlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The pressed anchor is cleared at every release, so a later release cannot click it.
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    if (event->button() == Qt::LeftButton && !pressed.isEmpty() && pressed == anchorAt(event->position()))
        emit anchorClicked(pressed);
    QWidget::mouseReleaseEvent(event);
}

void HtmlLabel::leaveEvent(QEvent* event)
{
    // Leaving the widget counts as leaving any hovered anchor.
    setHoveredAnchor(QString());
    QWidget::leaveEvent(event);
}
