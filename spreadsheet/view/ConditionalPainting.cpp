/*
 * Draws the marks that conditional formats add to a cell: a data bar filled across part of the
 * cell, and icons from named icon sets drawn as vector shapes. PaintConditionalIcon reads the
 * set's name to choose a shape helper (arrow, polygon, symbol, star, bars, pie or circle) and a
 * colour, and each helper draws into a square inset by one pixel. PaintConditionalMarks draws the
 * bar first and the icon after it, so the icon lies over the bar at the cell's left edge. Helpers
 * that change the painter's transform or clip save and restore it themselves, and
 * PaintConditionalIcon's own save and restore put back the pen, brush and antialiasing.
 */
#include "spreadsheet/view/ConditionalPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace spreadsheet {

namespace {

const QColor Red(0xE0, 0x3C, 0x31), Yellow(0xF5, 0xB8, 0x00), Green(0x3A, 0xA8, 0x4B), Gray(0x80, 0x80, 0x80),
    Black(0x30, 0x30, 0x30), Pink(0xF2, 0x96, 0x96), Gold(0xF2, 0xB1, 0x00), Blue(0x4A, 0x7E, 0xC2);

// Red for the lowest icon, green for the highest, yellow between.
QColor TrafficColor(int icon, int count)
{
    // With count 3, icons 0, 1 and 2 are red, yellow and green; with count 5, icons 1 to 3 are all
    // yellow.
    return icon == 0 ? Red : icon == count - 1 ? Green : Yellow;
}

// The seven points make an arrow that spans the square's width: a head from the tip at (s, 0) back
// to the corners at (0, ±s), and a shaft 2s/2.5 thick. For a 14 px square, s is 7 and the shaft is
// 5.6 px thick.
void Arrow(QPainter& painter, const QRectF& square, double degrees, const QColor& color)
{
    painter.save();
    painter.translate(square.center());
    painter.rotate(-degrees);   // 0: to the right, 90: up
    const double s = square.width() / 2;
    const QPointF points[] = {{s, 0}, {0, -s}, {0, -s / 2.5}, {-s, -s / 2.5}, {-s, s / 2.5}, {0, s / 2.5}, {0, s}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(points, 7);
    painter.restore();
}

// Corners are fractions of `r`, so (0.5, 0) is the top middle; in a 14×14 square at (1, 1) it
// lands at (8, 1).
void Polygon(QPainter& painter, const QRectF& r, std::initializer_list<QPointF> corners, const QColor& color)
{
    QPolygonF polygon;
    for (const QPointF& corner : corners)
        polygon << QPointF(r.left() + corner.x() * r.width(), r.top() + corner.y() * r.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(polygon);
}

// A white mark on a coloured circle (circled) or the mark alone in the colour.
void Symbol(QPainter& painter, const QRectF& r, int icon, bool circled)
{
    const QColor color = TrafficColor(icon, 3);
    if (circled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(r);
    }
    // The stroke scales with the square but is at least 1.5 px; the mark sits in the middle half
    // of the square, a quarter in from each side.
    QPen pen(circled ? QColor(Qt::white) : color, std::max(1.5, r.width() / 6), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF m = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
    // Icon 0 is a cross, icon 1 an exclamation mark (a stroke over 60% of the height, then a dot
    // at the bottom), and any other icon a tick.
    if (icon == 0) {
        painter.drawLine(m.topLeft(), m.bottomRight());
        painter.drawLine(m.topRight(), m.bottomLeft());
    } else if (icon == 1) {
        painter.drawLine(QPointF(m.center().x(), m.top()), QPointF(m.center().x(), m.top() + m.height() * 0.6));
        painter.drawPoint(QPointF(m.center().x(), m.bottom()));
    } else {
        painter.drawPolyline(QPolygonF{QPointF(m.left(), m.center().y()), QPointF(m.left() + m.width() * 0.4, m.bottom()),
                                       m.topRight()});
    }
}

void Star(QPainter& painter, const QRectF& r, int icon)
{
    QPainterPath star;
    // Ten points 36° apart, starting straight up, alternate between an outer radius of half the
    // width and an inner radius of a fifth of it.
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 ? 0.2 : 0.5) * r.width();
        const double angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point = r.center() + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    painter.setPen(QPen(Gold, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(star);
    if (icon == 0)
        return;
    painter.save();
    // The outline is always drawn. Icon 1 fills only the left half by clipping to it, icon 2 fills
    // the whole star, and icon 0 returns before any fill.
    painter.setClipRect(icon == 1 ? QRectF(r.left(), r.top(), r.width() / 2, r.height()) : r);
    painter.fillPath(star, Gold);
    painter.restore();
}

// `filled` of `count` rising bars (ratings) or of four boxes.
void Bars(QPainter& painter, const QRectF& r, int filled, int count, bool boxes)
{
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QColor color = i < filled ? Blue : QColor(0xD0, 0xD0, 0xD0);
        if (boxes) {
            // Boxes form a 2×2 grid: i % 2 picks the column and i / 2 the row, each box 1 px short
            // of its half so gaps show.
            const QRectF box(r.left() + (i % 2) * r.width() / 2, r.top() + (i / 2) * r.height() / 2, r.width() / 2 - 1,
                             r.height() / 2 - 1);
            painter.fillRect(box, color);
        } else {
            const double width = r.width() / count;
            // Bar i rises to (i + 1)/count of the height; with 4 bars, they are a quarter, half,
            // three quarters and all of it.
            const double height = r.height() * (i + 1) / count;
            painter.fillRect(QRectF(r.left() + i * width, r.bottom() - height, width - 1, height), color);
        }
    }
}

} // namespace

void PaintConditionalIcon(QPainter& painter, const QRect& square, QStringView iconSet, int icon)
{
    const int count = IconCount(iconSet);
    // An unknown set gives a count of 0; the check also keeps `icon` a valid index for the colour
    // and angle tables below.
    if (count == 0 || icon < 0 || icon >= count)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(square).adjusted(1, 1, -1, -1);
    if (iconSet.contains(u"Arrows")) {
        // The row is count − 3, so a set of four icons reads the second row; each row is read only
        // up to its count.
        static const double Angles[3][5] = {{-90, 0, 90}, {-90, -45, 45, 90}, {-90, -45, 0, 45, 90}};
        // Sets whose names end in "Gray" draw every arrow grey; the others take the traffic
        // colours.
        Arrow(painter, r, Angles[count - 3][icon], iconSet.endsWith(u"Gray") ? Gray : TrafficColor(icon, count));
    } else if (iconSet == u"3Signs") {
        if (icon == 0)
            Polygon(painter, r, {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}, Red);
        else if (icon == 1)
            Polygon(painter, r, {{0.5, 0.05}, {1, 0.95}, {0, 0.95}}, Yellow);
        else
            Polygon(painter, r, {{0.15, 0}, {0.85, 0}, {1, 0.15}, {1, 0.85}, {0.85, 1}, {0.15, 1}, {0, 0.85}, {0, 0.15}}, Green);
    } else if (iconSet.startsWith(u"3Symbols")) {
        // Only the set named exactly "3Symbols" puts its marks on circles; other names that begin
        // with it draw the marks alone.
        Symbol(painter, r, icon, iconSet == u"3Symbols");
    } else if (iconSet == u"3Flags") {
        // The pole is 1.5 px wide, 15% of the way in, and the flag is a triangle hanging from near
        // its top.
        painter.fillRect(QRectF(r.left() + r.width() * 0.15, r.top(), 1.5, r.height()), Black);
        Polygon(painter, r, {{0.25, 0}, {1, 0.3}, {0.25, 0.6}}, TrafficColor(icon, 3));
    } else if (iconSet == u"3Stars") {
        Star(painter, r, icon);
    } else if (iconSet.endsWith(u"Rating")) {
        // A rating set of n icons has n − 1 bars, so icon 0 fills none and the highest icon fills
        // all of them.
        Bars(painter, r, icon, count - 1, false);
    } else if (iconSet == u"5Boxes") {
        Bars(painter, r, icon, 4, true);
    } else if (iconSet == u"5Quarters") {
        painter.setPen(QPen(Black, 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(r);
        painter.setBrush(Black);
        // Angles are in sixteenths of a degree; the pie starts at twelve o'clock and runs
        // clockwise by a quarter per icon, so icon 2 fills half the circle and icon 4 fills all of
        // it.
        painter.drawPie(r, 90 * 16, -icon * 90 * 16);
    } else {   // traffic lights and red to black: circles
        static const QColor RedToBlack[] = {Black, Gray, Pink, Red};
        static const QColor FourLights[] = {Black, Red, Yellow, Green};
        const QColor color = iconSet == u"4RedToBlack"      ? RedToBlack[icon]
                             : iconSet == u"4TrafficLights" ? FourLights[icon]
                                                            : TrafficColor(icon, count);
        // Only "3TrafficLights2" outlines its circles.
        painter.setPen(iconSet == u"3TrafficLights2" ? QPen(Black, 1.5) : QPen(Qt::NoPen));
        painter.setBrush(color);
        painter.drawEllipse(r);
    }
    painter.restore();
}

int PaintConditionalMarks(QPainter& painter, const QRect& rect, const ConditionalLook& look)
{
    if (look.bar >= 0 && look.barColor.isValid()) {
        // The bar fills the share `look.bar` of the width within a 2 px margin: for a cell 104 px
        // wide and a bar of 0.5, it is 50 px long. A negative share or an invalid colour leaves
        // out the bar.
        const QRect bar(rect.left() + 2, rect.top() + 2, int((rect.width() - 4) * look.bar), rect.height() - 4);
        if (look.barGradient) {
            QLinearGradient gradient(bar.topLeft(), bar.topRight());
            gradient.setColorAt(0, look.barColor);
            gradient.setColorAt(1, Qt::white);
            painter.fillRect(bar, gradient);
        } else {
            painter.fillRect(bar, look.barColor);
        }
    }
    if (look.icon < 0)
        return 0;
    // The icon is 16 px square unless the cell is less than 18 px tall. The returned width adds
    // the 2 px gap at its left.
    const int size = std::min(16, rect.height() - 2);
    PaintConditionalIcon(painter, QRect(rect.left() + 2, rect.center().y() - size / 2, size, size), look.iconSet, look.icon);
    return size + 2;
}

} // namespace spreadsheet
