/*
 * Draws every picture of the demo package's look in code; each public Draw function returns a
 * QImage at the fixed size the header lists. All of them go through the Draw template. It makes a
 * premultiplied ARGB image, fills it with a background (transparent unless a colour is passed),
 * turns on antialiasing and hands the painter to a lambda. Three shared shapes, a robot, a sparkle
 * and a wave, come from helpers that the banner, logo, welcome and update-wizard pictures reuse at
 * different sizes. Colours come from Palette, so the pictures match the hex values the appearance
 * settings are written with.
 */
#include "Pictures.h"

#include "Palette.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

// Runs `paint` on a fresh w x h picture filled with `background`.
template <typename Paint>
QImage Draw(int w, int h, Paint paint, const QColor& background = Qt::transparent)
{
    // The alpha channel keeps the area around the shapes transparent; SaveImage later drops it for
    // pictures saved as bitmaps.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lambda paints on a painter that is already set up; the painter belongs to this call, so
    // nothing the lambda changes carries over to another picture.
    paint(painter);
    return image;
}

// Takes the colour by value so the palette constant stays untouched; alpha runs from 0 (clear) to
// 255 (opaque).
QColor WithAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Round caps and joins soften the ends and corners of the thin line icons.
QPen RoundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Set in pixels, so the label size is fixed on these small images.
QFont BoldFont(int pixelSize)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// The product's robot, designed on a 32 x 32 grid and scaled into `box`.
void PaintRobot(QPainter& p, const QRectF& box, const QColor& body, const QColor& face)
{
    // save and restore bracket the transform and brush changes, so the caller's painter comes back
    // as it was.
    p.save();
    p.translate(box.topLeft());
    // Every coordinate below is on the 32-unit grid. For the banner's 130-wide box each unit
    // becomes 130 / 32, about 4.06 pixels; for the 32 x 32 logo it is exactly one.
    p.scale(box.width() / 32, box.height() / 32);
    p.setPen(RoundPen(body, 2));
    p.drawLine(QPointF(16, 4), QPointF(16, 8));
    p.setPen(Qt::NoPen);
    // The antenna ball is always gold, whatever body colour is passed.
    p.setBrush(Palette::Gold);
    p.drawEllipse(QPointF(16, 3.5), 2.5, 2.5);
    p.setBrush(body);
    // The head first, then the two side pieces at x 2 and 26.5 on its left and right.
    p.drawRoundedRect(QRectF(5, 8, 22, 18), 5, 5);
    p.drawRoundedRect(QRectF(2, 13, 3.5, 8), 1, 1);
    p.drawRoundedRect(QRectF(26.5, 13, 3.5, 8), 1, 1);
    // Eyes and mouth in the face colour, drawn over the head.
    p.setBrush(face);
    p.drawEllipse(QPointF(11.5, 16), 2.6, 2.6);
    p.drawEllipse(QPointF(20.5, 16), 2.6, 2.6);
    p.drawRoundedRect(QRectF(11, 21, 10, 2), 1, 1);
    p.restore();
}

// A four-pointed sparkle centred on `centre`.
void PaintSparkle(QPainter& p, const QPointF& centre, qreal size)
{
    // The control points sit a quarter of the size from the centre on the diagonals and pull each
    // edge inward. Size 8 gives tips 8 away and controls at (2, 2) from the centre.
    const qreal waist = size / 4;
    QPainterPath star;
    // Starts at the top tip and goes clockwise through the right, bottom and left tips back to the
    // top.
    star.moveTo(centre + QPointF(0, -size));
    star.quadTo(centre + QPointF(waist, -waist), centre + QPointF(size, 0));
    star.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, size));
    star.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-size, 0));
    star.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -size));
    p.fillPath(star, Palette::Gold);
}

// Fills `area` below a gentle wave whose crest line runs along the area's top.
void PaintWave(QPainter& p, const QRectF& area, qreal amplitude, qreal phase, const QColor& colour)
{
    // The path starts at the bottom-left corner, rises to the wave and is closed along the bottom
    // edge.
    QPainterPath wave(area.bottomLeft());
    // Samples every 4 pixels; with the widths used here, 720 and 164, the last sample falls
    // exactly on the right edge.
    for (qreal x = 0; x <= area.width(); x += 4) {
        // The angle sweeps 3 pi, one and a half waves, across the width; phase shifts it so
        // stacked waves do not line up.
        const qreal angle = 3 * std::numbers::pi * x / area.width() + phase;
        // 1 + sin keeps the curve between the top and the top plus twice the amplitude, so the
        // highest crest touches the area's top. For the welcome page's first wave, y runs from 150
        // to 186.
        wave.lineTo(area.left() + x, area.top() + amplitude * (1 + std::sin(angle)));
    }
    wave.lineTo(area.bottomRight());
    wave.closeSubpath();
    p.fillPath(wave, colour);
}

} // namespace

QImage DrawSideBarFooter()
{
    return Draw(300, 128, [](QPainter& p) {
        // The 0.5 offset centres the one-pixel line on a pixel row so it is drawn sharp.
        p.setPen(QPen(WithAlpha(Palette::Gold, 140), 1));
        p.drawLine(QPointF(20, 6.5), QPointF(280, 6.5));
        p.setPen(Qt::NoPen);
        p.setBrush(WithAlpha(Palette::Plum, 110));
        // Translucent plum panel behind the footer controls.
        p.drawRoundedRect(QRectF(22, 40, 256, 80), 12, 12);
    });
}

QImage DrawWelcomeBackground()
{
    return Draw(720, 300, [](QPainter& p) {
        // Three waves stacked from back to front, each one lower, flatter and more opaque; the
        // last one is plum.
        PaintWave(p, QRectF(0, 150, 720, 150), 18, 0, WithAlpha(Palette::White, 25));
        PaintWave(p, QRectF(0, 195, 720, 105), 14, 1.8, WithAlpha(Palette::White, 35));
        PaintWave(p, QRectF(0, 235, 720, 65), 10, 3.5, WithAlpha(Palette::Plum, 110));
        PaintSparkle(p, QPointF(90, 120), 7);
        PaintSparkle(p, QPointF(640, 90), 9);
        PaintSparkle(p, QPointF(560, 150), 5);
    });
}

QImage DrawContentBackground()
{
    return Draw(720, 700, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(WithAlpha(Palette::Rose, 18));
        // The circles are centred on the top-right and bottom-left corners, so only a quarter of
        // each shows; where the two top-right circles overlap, the faint rose doubles.
        p.drawEllipse(QPointF(720, 0), 260, 260);
        p.drawEllipse(QPointF(720, 0), 170, 170);
        p.drawEllipse(QPointF(0, 700), 300, 300);
    });
}

QImage DrawBanner()
{
    return Draw(480, 240, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(WithAlpha(Palette::White, 36));
        // A faint filled disc and a thin ring, both centred at 240, 120, the centre of the robot's
        // 175 to 305 box.
        p.drawEllipse(QPointF(240, 120), 112, 112);
        p.setPen(QPen(WithAlpha(Palette::White, 80), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(240, 120), 92, 92);
        PaintRobot(p, QRectF(175, 55, 130, 130), Palette::White, Palette::Rose);
        PaintSparkle(p, QPointF(110, 60), 10);
        PaintSparkle(p, QPointF(372, 84), 7);
        PaintSparkle(p, QPointF(356, 190), 11);
        PaintSparkle(p, QPointF(128, 176), 6);
    });
}

QImage DrawLogo()
{
    return Draw(32, 32, [](QPainter& p) { PaintRobot(p, QRectF(0, 0, 32, 32), Palette::White, Palette::Crimson); });
}

QImage DrawVideoFrame(bool lit)
{
    return Draw(600, 240, [lit](QPainter& p) {
        // The gradient runs along the frame's diagonal; the lit form starts it from rose instead
        // of plum.
        QLinearGradient fill(30, 12, 570, 228);
        fill.setColorAt(0, lit ? Palette::Rose : Palette::Plum);
        fill.setColorAt(1, Palette::Crimson);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(30, 12, 540, 216), 20, 20);
        p.setBrush(WithAlpha(Palette::White, 70));
        // Holes at y 30, 52 and so on up to 206, which makes nine on each side of the frame.
        for (qreal y = 30; y < 210; y += 22) { // the film strip's holes
            p.drawRoundedRect(QRectF(44, y, 14, 10), 2, 2);
            p.drawRoundedRect(QRectF(542, y, 14, 10), 2, 2);
        }
        p.setBrush(WithAlpha(Qt::black, 60));
        // Darkened screen area between the two hole strips.
        p.drawRoundedRect(QRectF(72, 30, 456, 180), 10, 10);
        // Only the lit frame gets a gold ring around the play disc.
        if (lit) {
            p.setPen(QPen(WithAlpha(Palette::Gold, 130), 4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(300, 120), 54, 54);
            p.setPen(Qt::NoPen);
        }
        // The play disc is gold when lit and near-opaque white otherwise; the crimson play
        // triangle goes on top.
        p.setBrush(lit ? Palette::Gold : WithAlpha(Palette::White, 235));
        p.drawEllipse(QPointF(300, 120), 42, 42);
        p.setBrush(Palette::Crimson);
        p.drawPolygon(QPolygonF{{288, 98}, {288, 142}, {325, 120}});
    });
}

QImage DrawArrow(const QColor& colour)
{
    // The reference capture is used only while Draw runs, so the colour argument is still alive.
    return Draw(16, 16, [&](QPainter& p) {
        p.setPen(RoundPen(colour, 2.2));
        // A chevron pointing right.
        p.drawPolyline(QPolygonF{{6, 3}, {11, 8}, {6, 13}});
    });
}

QImage DrawHowToUse(const QColor& colour)
{
    return Draw(24, 24, [&](QPainter& p) {
        p.setPen(QPen(colour, 2));
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Play triangle inside the ring.
        p.drawPolygon(QPolygonF{{10, 7.5}, {10, 16.5}, {16.5, 12}});
    });
}

QImage DrawListTitle()
{
    return Draw(24, 24, [](QPainter& p) {
        // Three rows of a bullet and a line, at y 6, 12 and 18.
        for (qreal y : {6.0, 12.0, 18.0}) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::White);
            p.drawEllipse(QPointF(5, y), 1.8, 1.8);
            p.setPen(RoundPen(Palette::White, 2));
            p.drawLine(QPointF(9, y), QPointF(20, y));
        }
    });
}

QImage DrawExternalLink()
{
    return Draw(16, 16, [](QPainter& p) {
        p.setPen(RoundPen(Palette::White, 1.6));
        // A box open at its top-right corner, with an arrow leaving through the gap.
        p.drawPolyline(QPolygonF{{8, 4}, {2.5, 4}, {2.5, 13.5}, {12, 13.5}, {12, 8}});
        p.drawLine(QPointF(7, 9), QPointF(14, 2));
        p.drawPolyline(QPolygonF{{9.5, 2}, {14, 2}, {14, 6.5}});
    });
}

QImage DrawNews(bool unread)
{
    return Draw(16, 16, [unread](QPainter& p) {
        // The bell body is two cubic curves meeting at the top, closed along the bottom.
        QPainterPath bell(QPointF(2.5, 12.5));
        bell.cubicTo(4.5, 10.5, 3.5, 4, 8, 3.5);
        bell.cubicTo(12.5, 4, 11.5, 10.5, 13.5, 12.5);
        bell.closeSubpath();
        p.fillPath(bell, Palette::Gold);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::Gold);
        p.drawEllipse(QPointF(8, 14), 1.6, 1.6);
        p.drawEllipse(QPointF(8, 2.8), 1.1, 1.1);
        // The unread form adds a red dot with a white outline over the bell's top right.
        if (unread) {
            p.setPen(QPen(Palette::White, 1));
            p.setBrush(QColor(0xff, 0x3b, 0x30));
            p.drawEllipse(QPointF(12, 4), 3.3, 3.3);
        }
    });
}

QImage DrawFileKind(const QColor& badge, const QString& label)
{
    return Draw(24, 24, [&](QPainter& p) {
        p.setPen(QPen(QColor(0x9e, 0x9e, 0x9e), 1));
        p.setBrush(Palette::White);
        // A page with its top-right corner cut off, then the folded corner in light grey.
        p.drawPolygon(QPolygonF{{4.5, 1.5}, {15, 1.5}, {20.5, 7}, {20.5, 22.5}, {4.5, 22.5}});
        p.setBrush(QColor(0xe0, 0xe0, 0xe0));
        p.drawPolygon(QPolygonF{{15, 1.5}, {15, 7}, {20.5, 7}});
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        // The badge sticks out past the page's left edge and holds the label in 7-pixel bold,
        // centred.
        const QRectF badgeBox(1, 11.5, 19, 8.5);
        p.drawRoundedRect(badgeBox, 1.5, 1.5);
        p.setPen(Palette::White);
        p.setFont(BoldFont(7));
        p.drawText(badgeBox, Qt::AlignCenter, label);
    });
}

QImage DrawToolButton(const QColor& colour, ToolGlyph glyph)
{
    return Draw(24, 24, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // A filled circle nearly the full 24 pixels wide, then the glyph in white on top.
        p.drawEllipse(QPointF(12, 12), 11.5, 11.5);
        p.setPen(RoundPen(Palette::White, 2.2));
        switch (glyph) {
        case ToolGlyph::Save: // an arrow into a tray
            p.drawLine(QPointF(12, 5.5), QPointF(12, 13.5));
            p.drawPolyline(QPolygonF{{8.5, 10}, {12, 13.5}, {15.5, 10}});
            p.drawPolyline(QPolygonF{{6.5, 14.5}, {6.5, 17.5}, {17.5, 17.5}, {17.5, 14.5}});
            break;
        case ToolGlyph::Back:
            p.drawLine(QPointF(17.5, 12), QPointF(6.5, 12));
            p.drawPolyline(QPolygonF{{11, 7.5}, {6.5, 12}, {11, 16.5}});
            break;
        case ToolGlyph::Open: // out of the window, to another program
            p.drawPolyline(QPolygonF{{11.5, 6.5}, {6.5, 6.5}, {6.5, 17.5}, {17.5, 17.5}, {17.5, 12.5}});
            p.drawLine(QPointF(11, 13), QPointF(18, 6));
            p.drawPolyline(QPolygonF{{14, 6}, {18, 6}, {18, 10}});
            break;
        }
    });
}

QImage DrawUpdateWizardSide()
{
    return Draw(164, 314, [](QPainter& p) {
        // A vertical gradient from crimson at the top to plum at the bottom fills the whole
        // picture, which is why it is opaque.
        QLinearGradient fill(0, 0, 0, 314);
        fill.setColorAt(0, Palette::Crimson);
        fill.setColorAt(1, Palette::Plum);
        p.fillRect(QRectF(0, 0, 164, 314), fill);
        PaintRobot(p, QRectF(42, 48, 80, 80), Palette::White, Palette::Crimson);
        p.setPen(Palette::White);
        p.setFont(BoldFont(18));
        // The name and the word Update, centred across the full width below the robot.
        p.drawText(QRectF(0, 146, 164, 26), Qt::AlignCenter, "Zunvy Demo");
        p.setPen(Palette::Gold);
        p.setFont(BoldFont(14));
        p.drawText(QRectF(0, 174, 164, 22), Qt::AlignCenter, "Update");
        // Two waves along the bottom, the second lower and darker.
        PaintWave(p, QRectF(0, 250, 164, 64), 8, 0, WithAlpha(Palette::White, 40));
        PaintWave(p, QRectF(0, 272, 164, 42), 6, 2, WithAlpha(Palette::Plum, 160));
    });
}

QImage DrawUpdateButton()
{
    // The crimson background passed to Draw makes the picture opaque for the bitmap it is saved
    // as.
    return Draw(20, 20, [](QPainter& p) {
        p.setPen(RoundPen(Palette::White, 2));
        // drawArc takes angles in sixteenths of a degree. The arc starts at 80 degrees and sweeps
        // 280 counter-clockwise to 0, leaving an 80-degree gap at the upper right; the arrowhead
        // sits at the arc's start near the top.
        p.drawArc(QRectF(4, 4, 12, 12), 80 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::White);
        p.drawPolygon(QPolygonF{{9.5, 1}, {14, 4}, {9.5, 7}});
    }, Palette::Crimson);
}

QImage DrawShopButton()
{
    return Draw(24, 24, [](QPainter& p) {
        p.setPen(RoundPen(Palette::White, 2));
        // The cart's handle, basket and bottom edge are one polyline, then the two wheels are
        // drawn.
        p.drawPolyline(QPolygonF{{3, 5}, {6, 5}, {8.5, 15}, {18, 15}, {20.5, 8}, {7.2, 8}});
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::White);
        p.drawEllipse(QPointF(10, 19), 1.7, 1.7);
        p.drawEllipse(QPointF(17, 19), 1.7, 1.7);
    }, Palette::Crimson);
}
