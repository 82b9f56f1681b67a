/*
 * Lays out a PDF guide with Qt's PDF writer: an A5 page with no margins, a crimson title band
 * across the top and word-wrapped paragraphs below it. Each paragraph is measured with
 * boundingRect before it is drawn. If it would cross the bottom margin, the writer opens a new
 * page and the text resumes at the top margin. The painter and the writer live only inside
 * WriteGuide, and the file is finished when the painter goes out of scope.
 */
#include "Guide.h"

#include "Palette.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace {

// Page geometry in points (the writer's resolution is 72 dots per inch).
constexpr int Resolution = 72;
// Left, right and bottom text margin, and the top margin on continuation pages; half of it
// separates the band from the first paragraph.
constexpr qreal Margin = 40;
// Height of the title band, measured from the paper's top edge.
constexpr qreal BandHeight = 70;
// Vertical space added after every paragraph.
constexpr qreal ParagraphGap = 12;

// Bold is used only for the title; body text uses the regular weight.
QFont GuideFont(int pointSize, bool bold = false)
{
    QFont font("DejaVu Sans", pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

void WriteGuide(const QString& path, const QString& title, const QStringList& paragraphs)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageMargins(QMarginsF()); // the title band runs to the paper's edges
    // At 72 dots per inch one device unit is one point, so writer.width() and height() come back
    // in points, about 420 x 595 for A5.
    writer.setResolution(Resolution);
    writer.setTitle(title);
    writer.setCreator("Zunvy Demo package maker");

    QPainter p;
    if (!p.begin(&writer))
        throw std::runtime_error(QString("Cannot write \"%1\"").arg(path).toStdString());
    p.setRenderHint(QPainter::Antialiasing);
    // Full-page rectangle in device units, used for every position below.
    const QRectF page(0, 0, writer.width(), writer.height());

    p.fillRect(QRectF(0, 0, page.width(), BandHeight), Palette::Crimson);
    p.setPen(Palette::White);
    p.setFont(GuideFont(18, true));
    // The title is inset by Margin on both sides and centred vertically in the band, on a single
    // line with no wrapping.
    p.drawText(QRectF(Margin, 0, page.width() - 2 * Margin, BandHeight), Qt::AlignVCenter, title);

    p.setPen(Qt::black);
    p.setFont(GuideFont(10));
    const qreal textWidth = page.width() - 2 * Margin;
    const qreal textBottom = page.height() - Margin;
    // Worked numbers for A5: the first paragraph starts at 70 + 20 = 90, the text is about 340
    // wide, and it must end above about 555.
    qreal top = BandHeight + Margin / 2;
    for (const QString& paragraph : paragraphs) {
        // A zero-height rectangle with TextWordWrap returns the height the paragraph needs at the
        // full text width, measured from the current top.
        const QRectF box = p.boundingRect(QRectF(Margin, top, textWidth, 0), Qt::TextWordWrap, paragraph);
        // Only the page break is decided here; after it the measured height is reused, since the
        // width and font do not change.
        if (box.bottom() > textBottom) {
            writer.newPage();
            top = Margin;
        }
        p.drawText(QRectF(Margin, top, textWidth, box.height()), Qt::TextWordWrap, paragraph);
        // The next paragraph begins ParagraphGap below this one's measured bottom.
        top += box.height() + ParagraphGap;
    }
}
