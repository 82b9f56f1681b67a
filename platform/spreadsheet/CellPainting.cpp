/*
 * Paints one cell in layers: the fill (a conditional format's colour, else the cell's own fill),
 * the conditional bar or icon marks, the value's text, and the borders last so their lines sit on
 * top of everything else in the cell. Fill, font and border come from the workbook's lists by the
 * indices in the cell's format, read through At, which gives a default-made item for an index
 * outside its list. Fill pattern and border style names from the file are matched against fixed
 * tables of Qt brush and pen looks.
 */
#include "platform/spreadsheet/CellPainting.h"

#include "platform/spreadsheet/ConditionalPainting.h"

#include <QPainter>

namespace spreadsheet {

namespace {

// A solid fill paints its foreground colour, or black when that is unset; a known pattern draws
// Qt's nearest pattern in the foreground colour. For example, "gray125" becomes Dense6Pattern.
// PaintCell paints a patterned fill's background first, so this brush adds only the pattern's
// lines or dots.
QBrush FillBrush(const Fill& fill)
{
    if (fill.pattern == u"solid")
        return fill.foreground.isValid() ? fill.foreground : QColor(Qt::black);
    // The patterned fills, drawn with the nearest of Qt's patterns.
    static const std::pair<QStringView, Qt::BrushStyle> Patterns[] = {
        {u"gray0625", Qt::Dense7Pattern},     {u"gray125", Qt::Dense6Pattern},
        {u"lightGray", Qt::Dense5Pattern},    {u"mediumGray", Qt::Dense4Pattern},
        {u"darkGray", Qt::Dense2Pattern},     {u"darkHorizontal", Qt::HorPattern},
        {u"lightHorizontal", Qt::HorPattern}, {u"darkVertical", Qt::VerPattern},
        {u"lightVertical", Qt::VerPattern},   {u"darkDown", Qt::FDiagPattern},
        {u"lightDown", Qt::FDiagPattern},     {u"darkUp", Qt::BDiagPattern},
        {u"lightUp", Qt::BDiagPattern},       {u"darkGrid", Qt::CrossPattern},
        {u"lightGrid", Qt::CrossPattern},     {u"darkTrellis", Qt::DiagCrossPattern},
        {u"lightTrellis", Qt::DiagCrossPattern},
    };
    for (const auto& [name, style] : Patterns) {
        if (fill.pattern == name)
            return QBrush(fill.foreground.isValid() ? fill.foreground : QColor(Qt::black), style);
    }
    // A pattern named in neither table paints nothing here, though PaintCell may still have
    // painted its background.
    return Qt::NoBrush;
}

// A border line's pen; a style it does not know is drawn thin.
QPen BorderPen(const BorderLine& line)
{
    struct Look { QStringView name; int width; Qt::PenStyle style; };
    static const Look Looks[] = {
        {u"medium", 2, Qt::SolidLine},        {u"thick", 3, Qt::SolidLine},
        {u"double", 3, Qt::SolidLine},        {u"dashed", 1, Qt::DashLine},
        {u"mediumDashed", 2, Qt::DashLine},   {u"dotted", 1, Qt::DotLine},
        {u"hair", 1, Qt::DotLine},            {u"dashDot", 1, Qt::DashDotLine},
        {u"mediumDashDot", 2, Qt::DashDotLine}, {u"slantDashDot", 2, Qt::DashDotLine},
        {u"dashDotDot", 1, Qt::DashDotDotLine}, {u"mediumDashDotDot", 2, Qt::DashDotDotLine},
    };
    // The default: one pixel, solid. It stays when no entry matches, both for "thin" and for an
    // unknown style.
    Look look{u"thin", 1, Qt::SolidLine};
    for (const Look& known : Looks) {
        if (line.style == known.name)
            look = known;
    }
    QPen pen(line.color.isValid() ? line.color : QColor(Qt::black), look.width, look.style);
    // Flat caps end a wide line at its endpoints, so it does not reach past the cell's corners.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void DrawBorders(QPainter& painter, const Border& border, const QRect& rect)
{
    const auto draw = [&](const BorderLine& line, QPoint from, QPoint to) {
        // An empty style means that side has no line.
        if (line.style.isEmpty())
            return;
        const QPen pen = BorderPen(line);
        painter.setPen(pen);
        // Wide lines grow into the cell, so that neighbouring cells do not paint over them.
        const int inset = (pen.width() - 1) / 2;
        const QPoint shift(from.y() == to.y() ? 0 : (from.x() == rect.left() ? inset : -inset),
                           from.x() == to.x() ? 0 : (from.y() == rect.top() ? inset : -inset));
        painter.drawLine(from + shift, to + shift);
    };
    draw(border.top, rect.topLeft(), rect.topRight());
    draw(border.bottom, rect.bottomLeft(), rect.bottomRight());
    draw(border.left, rect.topLeft(), rect.bottomLeft());
    draw(border.right, rect.topRight(), rect.bottomRight());
    // Both diagonals may be drawn, and they share the one diagonal line style.
    if (border.diagonalDown)
        draw(border.diagonal, rect.topLeft(), rect.bottomRight());
    if (border.diagonalUp)
        draw(border.diagonal, rect.bottomLeft(), rect.topRight());
}

// Linked cells whose font has no colour of its own show in the colour of links.
const QColor LinkColor(0x05, 0x63, 0xC1);

Qt::Alignment TextAlignment(const Alignment& alignment, CellType type)
{
    // With General alignment, the side depends on the value's type.
    Qt::Alignment horizontal;
    switch (alignment.horizontal) {
    case Alignment::Horizontal::General:
        // Numbers to the right, text to the left, truth values and errors centred.
        horizontal = type == CellType::Number ? Qt::AlignRight
                     : type == CellType::Text ? Qt::AlignLeft
                                              : Qt::AlignHCenter;
        break;
    case Alignment::Horizontal::Right: horizontal = Qt::AlignRight; break;
    case Alignment::Horizontal::Center:
    case Alignment::Horizontal::CenterContinuous:
    case Alignment::Horizontal::Distributed: horizontal = Qt::AlignHCenter; break;
    // Any horizontal value the cases do not name is drawn left-aligned.
    default: horizontal = Qt::AlignLeft; break;
    }
    switch (alignment.vertical) {
    case Alignment::Vertical::Top:
    case Alignment::Vertical::Justify: return horizontal | Qt::AlignTop;
    case Alignment::Vertical::Center:
    case Alignment::Vertical::Distributed: return horizontal | Qt::AlignVCenter;
    case Alignment::Vertical::Bottom: break;
    }
    // Bottom, and any vertical value the switch does not name, sit at the bottom.
    return horizontal | Qt::AlignBottom;
}

// An index past the end gives a shared default-made item. A negative int converted to std::size_t
// also lands here, so a format that points at a missing fill, font or border draws with defaults.
template <typename T>
const T& At(const std::vector<T>& items, std::size_t index)
{
    static const T none{};
    return index < items.size() ? items[index] : none;
}

} // namespace

void PaintCell(QPainter& painter, const Workbook& workbook, int sheet, int row, int column, const QRect& rect,
               const QFont& font, int digitWidth, const QColor& automaticColor)
{
    const CellFormat& format = workbook.cellFormat(sheet, row, column);
    const Fill& fill = At(workbook.fills(), std::size_t(format.fill));
    // Conditional formats paint over the cell's own look: a highlight's fill, else a
    // colour scale's.
    const ConditionalLook look = EvaluateConditionalFormats(workbook, sheet, row, column);
    // A highlight's valid fill wins over a colour scale's colour. When neither is valid, the
    // cell's own fill is used.
    const QColor conditionalFill = look.format && look.format->fill.isValid() ? look.format->fill : look.scaleColor;
    if (conditionalFill.isValid()) {
        painter.fillRect(rect, conditionalFill);
    } else if (fill.pattern != u"none") {
        if (fill.pattern != u"solid" && fill.background.isValid())
            painter.fillRect(rect, fill.background);
        painter.fillRect(rect, FillBrush(fill));
    }
    // The width taken by an icon, if any, pushes the text to the right.
    const int iconWidth = PaintConditionalMarks(painter, rect, look);

    // Empty cells draw no text, and neither do cells whose bar or icon rule hides the value.
    if (const Cell* cell = workbook.sheet(sheet).cell(row, column); cell && cell->type != CellType::Empty && look.showValue) {
        // A copy, so that a conditional font colour changes only this painting and not the
        // workbook's font list.
        Font fontProperties = At(workbook.fonts(), std::size_t(format.font));
        QFont shownFont = font;
        if (look.format) {
            if (look.format->fontColor.isValid())
                fontProperties.color = look.format->fontColor;
            // Conditional formats can only add bold or italic, never take it away from the cell's
            // font.
            shownFont.setBold(shownFont.bold() || look.format->bold);
            shownFont.setItalic(shownFont.italic() || look.format->italic);
        }
        painter.setFont(shownFont);
        painter.setPen(fontProperties.color.isValid() ? fontProperties.color : automaticColor);
        if (workbook.sheet(sheet).hyperlinkAt(row, column)) {
            QFont underlined = shownFont;
            underlined.setUnderline(true);
            painter.setFont(underlined);
            // The link colour applies only when neither the font nor a highlight sets a colour.
            if (!fontProperties.color.isValid())
                painter.setPen(LinkColor);
        }
        // One indent level is three digit widths. For example, indent 2 with digitWidth 7 gives 42
        // pixels.
        const int indent = format.alignment.indent * 3 * digitWidth;
        // Text keeps 2 pixels from the sides and 1 from the top and bottom. The indent is taken
        // from the left side, or from the right side for right-aligned text.
        const QRect textRect = rect.adjusted(2 + iconWidth + (format.alignment.horizontal == Alignment::Horizontal::Right ? 0 : indent),
                                             1, -2 - (format.alignment.horizontal == Alignment::Horizontal::Right ? indent : 0), -1);
        int flags = int(TextAlignment(format.alignment, cell->type));
        flags |= format.alignment.wrapText ? Qt::TextWordWrap : Qt::TextSingleLine;
        painter.drawText(textRect, flags, workbook.displayText(sheet, row, column));
    }

    // Borders come last, so that the fill and text never cover them.
    DrawBorders(painter, At(workbook.borders(), std::size_t(format.border)), rect);
}

} // namespace spreadsheet
