#include "spreadsheet/view/CellPainting.h"

#include "spreadsheet/view/ConditionalPainting.h"
#include "spreadsheet/view/SheetModel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <memory>

namespace spreadsheet {

namespace {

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
    return Qt::NoBrush;
}

// A border line's pen; a style it does not know is drawn thin. A double line is drawn
// as two thin ones (DrawBorders).
QPen BorderPen(const BorderLine& line)
{
    struct Look { QStringView name; int width; Qt::PenStyle style; };
    static const Look Looks[] = {
        {u"medium", 2, Qt::SolidLine},        {u"thick", 3, Qt::SolidLine},
        {u"dashed", 1, Qt::DashLine},         {u"mediumDashed", 2, Qt::DashLine},
        {u"dotted", 1, Qt::DotLine},          {u"hair", 1, Qt::DotLine},
        {u"dashDot", 1, Qt::DashDotLine},     {u"mediumDashDot", 2, Qt::DashDotLine},
        {u"slantDashDot", 2, Qt::DashDotLine}, {u"dashDotDot", 1, Qt::DashDotDotLine},
        {u"mediumDashDotDot", 2, Qt::DashDotDotLine},
    };
    Look look{u"thin", 1, Qt::SolidLine};
    for (const Look& known : Looks) {
        if (line.style == known.name)
            look = known;
    }
    QPen pen(line.color.isValid() ? line.color : QColor(Qt::black), look.width, look.style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

void DrawBorders(QPainter& painter, const Border& border, const QRect& rect)
{
    // `inward` points from the edge into the cell.
    const auto draw = [&](const BorderLine& line, QPoint from, QPoint to, QPoint inward) {
        if (line.style.isEmpty())
            return;
        const QPen pen = BorderPen(line);
        painter.setPen(pen);
        if (line.style == u"double") {
            // Two thin lines with a gap of a pixel, the outer one on the edge.
            painter.drawLine(from, to);
            painter.drawLine(from + 2 * inward, to + 2 * inward);
            return;
        }
        // Wide lines grow into the cell, so that neighbouring cells do not paint over them.
        const int inset = (pen.width() - 1) / 2;
        painter.drawLine(from + inset * inward, to + inset * inward);
    };
    draw(border.top, rect.topLeft(), rect.topRight(), {0, 1});
    draw(border.bottom, rect.bottomLeft(), rect.bottomRight(), {0, -1});
    draw(border.left, rect.topLeft(), rect.bottomLeft(), {1, 0});
    draw(border.right, rect.topRight(), rect.bottomRight(), {-1, 0});
    if (border.diagonalDown)
        draw(border.diagonal, rect.topLeft(), rect.bottomRight(), {});
    if (border.diagonalUp)
        draw(border.diagonal, rect.bottomLeft(), rect.topRight(), {});
}

namespace {

// Linked cells whose font has no colour of its own show in the colour of links.
const QColor LinkColor(0x05, 0x63, 0xC1);

Qt::Alignment HorizontalAlignment(Alignment::Horizontal horizontal, CellType type)
{
    switch (horizontal) {
    case Alignment::Horizontal::General:
        // Numbers to the right, text to the left, truth values and errors centred.
        return type == CellType::Number ? Qt::AlignRight : type == CellType::Text ? Qt::AlignLeft : Qt::AlignHCenter;
    case Alignment::Horizontal::Right: return Qt::AlignRight;
    case Alignment::Horizontal::Center:
    case Alignment::Horizontal::CenterContinuous:
    case Alignment::Horizontal::Distributed: return Qt::AlignHCenter;
    case Alignment::Horizontal::Left:
    case Alignment::Horizontal::Fill:
    case Alignment::Horizontal::Justify: break;
    }
    return Qt::AlignLeft;
}

Qt::Alignment VerticalAlignment(Alignment::Vertical vertical)
{
    switch (vertical) {
    case Alignment::Vertical::Top:
    case Alignment::Vertical::Justify: return Qt::AlignTop;
    case Alignment::Vertical::Center:
    case Alignment::Vertical::Distributed: return Qt::AlignVCenter;
    case Alignment::Vertical::Bottom: break;
    }
    return Qt::AlignBottom;
}

template <typename T>
const T& At(const std::vector<T>& items, std::size_t index)
{
    static const T none{};
    return index < items.size() ? items[index] : none;
}

bool HasValue(const Cell* cell)
{
    return cell && cell->type != CellType::Empty;
}

// The cells of a row as text that reaches over them sees them.
class RowCells {
public:
    RowCells(const Sheet& sheet, int row) : m_sheet(sheet), m_row(row)
    {
        for (const CellRange& merge : sheet.mergedRanges()) {
            if (merge.firstRow <= row && row <= merge.lastRow)
                m_merges.push_back(&merge);
        }
    }

    const Sheet& sheet() const { return m_sheet; }
    const CellRange* mergeAt(int column) const
    {
        for (const CellRange* merge : m_merges) {
            if (merge->firstColumn <= column && column <= merge->lastColumn)
                return merge;
        }
        return nullptr;
    }
    bool hasValue(int column) const { return HasValue(m_sheet.cell(m_row, column)); }
    // Whether text may reach over the cell: it has no value and is not merged.
    bool isFree(int column) const { return !mergeAt(column) && !hasValue(column); }

private:
    const Sheet& m_sheet;
    int m_row;
    std::vector<const CellRange*> m_merges;
};

// The width of columns first..last-1.
int Extent(const CellCanvas& canvas, int first, int last)
{
    int width = 0;
    for (int column = first; column < last; ++column)
        width += canvas.columnWidth(column);
    return width;
}

QFont Scaled(QFont font, qreal scale)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    return font;
}

// A cell's text as it is painted.
struct CellText {
    QString text;
    std::vector<TextRun> runs;       // of rich text
    QFont font;                      // the cell's, with its conditional and link looks
    qreal pointScale = 1;            // the painted font's size per point of the workbook's
    const QPaintDevice* device = nullptr;   // whose resolution the fonts are taken at
    QColor color;
    Qt::Alignment horizontal;
    Qt::Alignment vertical;
    bool wrap = false;
    bool shrink = false;
    bool fill = false;               // repeated to fill the cell
    bool stacked = false;
    int angle = 0;                   // clockwise, in degrees
    QRect box;                       // where it is laid out: the cell less its margins
    ColumnRun columns;               // what it shows over: its cell and the neighbours it reaches
};

// The text laid out in lines, in its fonts at `scale` of their size; lines are `wrapWidth`
// wide (0: they break only where the text does).
class TextBlock {
public:
    TextBlock(const CellText& cell, qreal scale, qreal wrapWidth)
        : m_layout(cell.text, Scaled(cell.font, scale), cell.device)
    {
        QTextOption option;
        option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        m_layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun& run : cell.runs) {
            QFont font = ToQFont(run.font);
            if (run.font.name.isEmpty())
                font.setFamily(cell.font.family());
            font.setPointSizeF((run.font.size > 0 ? run.font.size : 11) * cell.pointScale * scale);
            QTextCharFormat format;
            format.setFont(font, QTextCharFormat::FontPropertiesAll);
            if (run.font.color.isValid())
                format.setForeground(run.font.color);
            if (run.font.script != Font::Script::Normal)
                format.setVerticalAlignment(run.font.script == Font::Script::Superscript ? QTextCharFormat::AlignSuperScript
                                                                                          : QTextCharFormat::AlignSubScript);
            formats.append({run.start, run.length, format});
        }
        m_layout.setFormats(formats);

        const qreal lineWidth = wrapWidth > 0 ? wrapWidth : 1e6;
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition({0, m_size.height()});
            m_size.rheight() += line.height();
            m_size.rwidth() = std::max(m_size.width(), line.naturalTextWidth());
        }
        m_layout.endLayout();
        // Qt aligns lines within their width; here they are aligned within the widest.
        const Qt::Alignment lines = cell.stacked ? Qt::AlignHCenter : cell.horizontal;
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            QTextLine line = m_layout.lineAt(i);
            const qreal room = m_size.width() - line.naturalTextWidth();
            line.setPosition({lines & Qt::AlignRight ? room : lines & Qt::AlignHCenter ? room / 2 : 0, line.y()});
        }
    }

    QSizeF size() const { return m_size; }
    void draw(QPainter& painter, QPointF topLeft) const { m_layout.draw(&painter, topLeft); }

private:
    QTextLayout m_layout;
    QSizeF m_size;
};

// The size of a block turned by `angle` degrees.
QSizeF Turned(QSizeF size, int angle)
{
    const qreal cos = std::abs(std::cos(qDegreesToRadians(qreal(angle))));
    const qreal sin = std::abs(std::sin(qDegreesToRadians(qreal(angle))));
    return {size.width() * cos + size.height() * sin, size.width() * sin + size.height() * cos};
}

// The width that wrapped lines of text turned by `angle` degrees have within `box`.
qreal WrapWidth(const QRect& box, int angle)
{
    const qreal cos = std::abs(std::cos(qDegreesToRadians(qreal(angle))));
    const qreal sin = std::abs(std::sin(qDegreesToRadians(qreal(angle))));
    const qreal width = std::min(cos > 0.01 ? box.width() / cos : 1e6, sin > 0.01 ? box.height() / sin : 1e6);
    return std::max<qreal>(width, 1);
}

// The text as laid out in its box: wrapped, repeated to fill it, or shrunk to its width.
std::unique_ptr<TextBlock> LayOut(CellText& cell)
{
    const qreal wrapWidth = cell.wrap ? WrapWidth(cell.box, cell.angle) : 0;
    auto block = std::make_unique<TextBlock>(cell, 1, wrapWidth);
    if (cell.fill && block->size().width() > 0) {
        const int copies = std::max(1, int(cell.box.width() / block->size().width()));
        const QString once = cell.text;
        const std::vector<TextRun> runs = cell.runs;
        for (int copy = 1; copy < copies; ++copy) {
            for (TextRun run : runs) {
                run.start += int(cell.text.size());
                cell.runs.push_back(run);
            }
            cell.text += once;
        }
        block = std::make_unique<TextBlock>(cell, 1, 0);
    }
    const qreal width = Turned(block->size(), cell.angle).width();
    if (cell.shrink && !cell.wrap && width > cell.box.width() && cell.box.width() > 0) {
        // Fonts do not scale exactly with their size: shrink on until the text fits.
        qreal scale = cell.box.width() / width;
        for (int attempt = 0; attempt < 8; ++attempt, scale *= 0.95) {
            block = std::make_unique<TextBlock>(cell, scale, 0);
            if (Turned(block->size(), cell.angle).width() <= cell.box.width())
                break;
        }
    }
    return block;
}

void DrawText(QPainter& painter, CellText& cell)
{
    const std::unique_ptr<TextBlock> block = LayOut(cell);
    const QSizeF turned = Turned(block->size(), cell.angle);
    const QRectF box = cell.box;
    const qreal x = cell.horizontal & Qt::AlignRight     ? box.right() - turned.width()
                    : cell.horizontal & Qt::AlignHCenter ? box.center().x() - turned.width() / 2
                                                          : box.left();
    const qreal y = cell.vertical & Qt::AlignTop       ? box.top()
                    : cell.vertical & Qt::AlignVCenter ? box.center().y() - turned.height() / 2
                                                        : box.bottom() - turned.height();
    painter.save();
    painter.setPen(cell.color);
    painter.translate(x + turned.width() / 2, y + turned.height() / 2);
    painter.rotate(cell.angle);
    block->draw(painter, {-block->size().width() / 2, -block->size().height() / 2});
    painter.restore();
}

// A number too wide for its cell: with fewer digits when its format is General, else "###"
// across the cell.
QString FittingNumber(const QString& shown, double value, bool general, const QFont& font, const QPaintDevice* device,
                      qreal width)
{
    const QFontMetricsF metrics(font, device);
    if (metrics.horizontalAdvance(shown) <= width)
        return shown;
    for (int digits = general ? 10 : 0; digits > 0; --digits) {
        const QString shorter = QString::number(value, 'g', digits).toUpper();
        if (metrics.horizontalAdvance(shorter) <= width)
            return shorter;
    }
    return QString(std::max(1, int(width / metrics.horizontalAdvance(u'#'))), u'#');
}

// The text of cell (row, column), which has a value, laid out from `rect` (its cell, or
// the merged range it heads) on.
CellText TextOf(const Workbook& workbook, int sheetIndex, const RowCells& cells, int row, int column, const QRect& rect,
                const CellCanvas& canvas, const ConditionalLook& look, int iconWidth)
{
    const Sheet& sheet = cells.sheet();
    const CellFormat& format = workbook.cellFormat(sheetIndex, row, column);
    const Alignment& alignment = format.alignment;
    const CellValue value = workbook.value(sheetIndex, row, column);
    CellText cell;
    cell.device = canvas.device;
    Font fontProperties = At(workbook.fonts(), std::size_t(format.font));
    cell.font = canvas.font(format.font);
    cell.pointScale = cell.font.pointSizeF() > 0 ? cell.font.pointSizeF() / (fontProperties.size > 0 ? fontProperties.size : 11) : 1;
    if (look.format) {
        if (look.format->fontColor.isValid())
            fontProperties.color = look.format->fontColor;
        cell.font.setBold(cell.font.bold() || look.format->bold);
        cell.font.setItalic(cell.font.italic() || look.format->italic);
    }
    cell.color = fontProperties.color.isValid() ? fontProperties.color : canvas.automaticColor;
    if (sheet.hyperlinkAt(row, column)) {
        cell.font.setUnderline(true);
        if (!fontProperties.color.isValid())
            cell.color = LinkColor;
    }

    cell.horizontal = HorizontalAlignment(alignment.horizontal, value.type);
    cell.vertical = VerticalAlignment(alignment.vertical);
    // Justified and distributed text is wrapped, its lines aligned as a whole (Qt would
    // spread the letters of lines of one word).
    cell.wrap = alignment.wrapText || alignment.horizontal == Alignment::Horizontal::Justify
                || alignment.horizontal == Alignment::Horizontal::Distributed;
    cell.shrink = alignment.shrinkToFit && !cell.wrap;
    cell.fill = alignment.horizontal == Alignment::Horizontal::Fill && alignment.rotation == 0;
    cell.stacked = alignment.rotation == 255;
    cell.angle = alignment.rotation > 90 && alignment.rotation <= 180 ? alignment.rotation - 90
                 : alignment.rotation <= 90                           ? -alignment.rotation
                                                                      : 0;
    const int indent = alignment.indent * 3 * canvas.digitWidth;
    const bool fromRight = alignment.horizontal == Alignment::Horizontal::Right;

    // Centred across the empty neighbours to the right that are centred across too.
    const CellRange* merge = cells.mergeAt(column);
    cell.columns = {column, merge ? merge->lastColumn : column};
    const auto free = [&](int neighbour) { return cells.isFree(neighbour); };
    QRect home = rect;
    if (alignment.horizontal == Alignment::Horizontal::CenterContinuous && !merge) {
        while (cell.columns.last < std::min(canvas.lastColumn, column + MaxOverflowColumns) && free(cell.columns.last + 1)
               && workbook.cellFormat(sheetIndex, row, cell.columns.last + 1).alignment.horizontal
                      == Alignment::Horizontal::CenterContinuous)
            home.setRight(home.right() + canvas.columnWidth(++cell.columns.last));
    }
    cell.box = home.adjusted(2 + iconWidth + (fromRight ? 0 : indent), 1, -3 - (fromRight ? indent : 0), -2);

    const RichText rich = workbook.richText(sheetIndex, row, column);
    cell.runs = rich.runs;
    cell.text = value.type == CellType::Text && !rich.runs.empty() ? rich.text : workbook.displayText(sheetIndex, row, column);
    // Line breaks break lines only in wrapped text; the positions of the runs stay.
    cell.text.replace(u'\n', cell.wrap ? QChar::LineSeparator : QChar(u' '));
    if (cell.stacked) {
        // One character a line.
        QString stacked;
        for (qsizetype i = 0; i < cell.text.size(); ++i)
            stacked += (i > 0 ? QString(QChar::LineSeparator) : QString()) + cell.text[i];
        for (TextRun& run : cell.runs) {
            run.start *= 2;
            run.length = std::max(0, run.length * 2 - 1);
        }
        cell.text = stacked;
    }
    if (value.type == CellType::Number && !cell.shrink && !cell.wrap && cell.angle == 0 && !cell.stacked) {
        cell.text = FittingNumber(cell.text, value.number,
                                  workbook.numberFormatCode(format.numberFormat).compare(u"General", Qt::CaseInsensitive) == 0,
                                  cell.font, cell.device, cell.box.width());
    }

    const bool overflows = value.type == CellType::Text && !merge && !cell.wrap && !cell.shrink && !cell.fill
                           && !cell.stacked && cell.angle == 0 && canvas.columnWidth;
    if (overflows) {
        const int width = qCeil(TextBlock(cell, 1, 0).size().width()) + home.width() - cell.box.width();
        cell.columns = OverflowColumns(cell.columns, cell.horizontal, width, canvas.columnWidth, free,
                                       {canvas.firstColumn, canvas.lastColumn});
    }
    return cell;
}

// The nearest cell of the row from `column` on in direction `step` (-1 or 1) that has a
// value, when no merged cell comes first and it is near enough to reach over `column`;
// -1 when there is none.
int NearestValue(const RowCells& cells, int column, int step, const CellCanvas& canvas)
{
    for (int distance = 1; distance <= MaxOverflowColumns; ++distance) {
        const int neighbour = column + step * distance;
        if (neighbour < canvas.firstColumn || neighbour > canvas.lastColumn || cells.mergeAt(neighbour))
            return -1;
        if (cells.hasValue(neighbour))
            return neighbour;
    }
    return -1;
}

void DrawGridLines(QPainter& painter, const QColor& color, const QRect& rect, bool right, bool bottom)
{
    painter.setPen(QPen(color, 1));
    if (right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

} // namespace

ColumnRun OverflowColumns(ColumnRun home, Qt::Alignment horizontal, int textWidth,
                          const std::function<int(int column)>& columnWidth,
                          const std::function<bool(int column)>& free, ColumnRun edges)
{
    int homeWidth = 0;
    for (int column = home.first; column <= home.last; ++column)
        homeWidth += columnWidth(column);
    const int excess = textWidth - homeWidth;
    if (excess <= 0)
        return home;
    ColumnRun run = home;
    // Takes neighbours in direction `step` until they cover `needed` pixels.
    const auto reach = [&](int needed, int step, int& end, int edge) {
        for (int covered = 0, next = end + step; covered < needed && (next - edge) * step <= 0
                                                 && std::abs(next - (step > 0 ? home.last : home.first)) <= MaxOverflowColumns
                                                 && free(next);
             next += step) {
            covered += columnWidth(next);
            end = next;
        }
    };
    if (horizontal & Qt::AlignHCenter) {
        reach((excess + 1) / 2, 1, run.last, edges.last);
        reach((excess + 1) / 2, -1, run.first, edges.first);
    } else if (horizontal & Qt::AlignRight) {
        reach(excess, -1, run.first, edges.first);
    } else {
        reach(excess, 1, run.last, edges.last);
    }
    return run;
}

void PaintCell(QPainter& painter, const Workbook& workbook, int sheetIndex, int row, int column, const QRect& rect,
               const CellCanvas& canvas)
{
    const Sheet& sheet = workbook.sheet(sheetIndex);
    const CellFormat& format = workbook.cellFormat(sheetIndex, row, column);
    const Fill& fill = At(workbook.fills(), std::size_t(format.fill));
    // Conditional formats paint over the cell's own look: a highlight's fill, else a
    // colour scale's.
    const ConditionalLook look = EvaluateConditionalFormats(workbook, sheetIndex, row, column);
    const QColor conditionalFill = look.format && look.format->fill.isValid() ? look.format->fill : look.scaleColor;
    if (conditionalFill.isValid()) {
        painter.fillRect(rect, conditionalFill);
    } else if (fill.pattern != u"none") {
        if (fill.pattern != u"solid" && fill.background.isValid())
            painter.fillRect(rect, fill.background);
        painter.fillRect(rect, FillBrush(fill));
    }
    const int iconWidth = PaintConditionalMarks(painter, rect, look);

    // Text stays inside the cell: the neighbours it reaches over paint their part of it.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const RowCells cells(sheet, row);
    const CellRange* merge = cells.mergeAt(column);
    bool textCrossesRight = false;
    if (cells.hasValue(column)) {
        if (look.showValue) {
            CellText text = TextOf(workbook, sheetIndex, cells, row, column, rect, canvas, look, iconWidth);
            textCrossesRight = text.columns.last > column;
            DrawText(painter, text);
        }
    } else if (!merge && canvas.columnWidth) {
        // Where text from both sides would reach, that from the left shows.
        int leftTextReach = -1;
        for (const int step : {-1, 1}) {
            const int owner = NearestValue(cells, column, step, canvas);
            if (owner < 0)
                continue;
            const int left = step < 0 ? rect.left() - Extent(canvas, owner, column) : rect.left() + Extent(canvas, column, owner);
            const QRect home(left, rect.top(), canvas.columnWidth(owner), rect.height());
            const ConditionalLook ownerLook = EvaluateConditionalFormats(workbook, sheetIndex, row, owner);
            if (!ownerLook.showValue)
                continue;
            CellText text = TextOf(workbook, sheetIndex, cells, row, owner, home, canvas, ownerLook, 0);
            if (step < 0)
                leftTextReach = text.columns.last;
            else
                text.columns.first = std::max(text.columns.first, leftTextReach + 1);
            if (text.columns.first <= column && column <= text.columns.last) {
                textCrossesRight = textCrossesRight || text.columns.last > column;
                DrawText(painter, text);
            }
        }
    }
    painter.restore();

    const Border& border = At(workbook.borders(), std::size_t(format.border));
    if (canvas.gridLineColor.isValid() && !conditionalFill.isValid() && fill.pattern == u"none") {
        // A border on either side of an edge is drawn in place of its grid line.
        const int lastRow = merge ? merge->lastRow : row, lastColumn = merge ? merge->lastColumn : column;
        const auto bordersOf = [&](int r, int c) -> const Border& {
            return At(workbook.borders(), std::size_t(workbook.cellFormat(sheetIndex, r, c).border));
        };
        DrawGridLines(painter, canvas.gridLineColor, rect,
                      !textCrossesRight && border.right.style.isEmpty() && bordersOf(row, lastColumn + 1).left.style.isEmpty(),
                      border.bottom.style.isEmpty() && bordersOf(lastRow + 1, column).top.style.isEmpty());
    }
    DrawBorders(painter, border, rect);
}

} // namespace spreadsheet
