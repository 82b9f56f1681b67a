/*
 * Turns a range of a sheet into an HTML table for the clipboard, and reads the first table of
 * pasted HTML back into cells. WriteHtmlTable skips hidden rows and columns and writes each merge
 * once, at its first shown cell, with spans counted over shown rows and columns. It takes each
 * cell's CSS from CellStyle and its text from the workbook. ReadHtmlTable parses the HTML into a
 * document that loads no external resources, finds its first table, and records each cell's text,
 * font flags, colours and alignment as an HtmlCell. ApplyHtmlLook then copies that look onto a
 * cell's FormatParts.
 */
#include "spreadsheet/view/ClipboardHtml.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace spreadsheet {

namespace {

// ---- Writing ----

QString CssColor(const QColor& color)
{
    // HexRgb drops the alpha channel, giving "#rrggbb".
    return color.name(QColor::HexRgb);
}

// A border line as CSS ("1px dashed #ff0000"); the file's many styles fall back on the
// nearest CSS has.
QString CssBorder(const BorderLine& line)
{
    struct Style {
        const char* name;
        const char* css;
    };
    static constexpr Style styles[] = {
        {"thin", "1px solid"},     {"medium", "2px solid"},         {"thick", "3px solid"},
        {"dashed", "1px dashed"},  {"mediumDashed", "2px dashed"},  {"dotted", "1px dotted"},
        {"hair", "1px dotted"},    {"double", "3px double"},
    };
    // The style name is looked up by exact match. Any name not in the table, including an empty
    // one, falls back to "1px solid" on the next line; for example "mediumDashed" with an invalid
    // colour gives "2px dashed #000000".
    const auto style = std::find_if(std::begin(styles), std::end(styles),
                                    [&line](const Style& s) { return line.style == QLatin1String(s.name); });
    const QString css = QLatin1String(style != std::end(styles) ? style->css : "1px solid");
    return css + u' ' + CssColor(line.color.isValid() ? line.color : QColor(Qt::black));
}

// Builds the semicolon-joined declarations of the td's style attribute; WriteHtmlTable
// HTML-escapes the result.
QString CellStyle(const FormatParts& parts)
{
    QStringList css;
    const Font& font = parts.font;
    // Single quotes are removed from the name so that it cannot end the quoted family early.
    if (!font.name.isEmpty())
        css << QStringLiteral("font-family:'%1'").arg(QString(font.name).remove(u'\''));
    css << QStringLiteral("font-size:%1pt").arg(font.size);
    if (font.bold)
        css << QStringLiteral("font-weight:bold");
    if (font.italic)
        css << QStringLiteral("font-style:italic");
    // When only one flag is set, the join leaves a stray space that trimmed() removes: strikeOut
    // alone gives " line-through", which becomes "line-through".
    if (font.underline || font.strikeOut) {
        css << QStringLiteral("text-decoration:%1").arg(
            QStringList{font.underline ? QStringLiteral("underline") : QString(),
                        font.strikeOut ? QStringLiteral("line-through") : QString()}
                .join(u' ')
                .trimmed());
    }
    if (font.color.isValid())
        css << QStringLiteral("color:") + CssColor(font.color);
    // The foreground colour becomes the background for any pattern other than "none"; the pattern
    // itself is not expressed in CSS.
    if (parts.fill.pattern != QLatin1String("none") && parts.fill.foreground.isValid())
        css << QStringLiteral("background-color:") + CssColor(parts.fill.foreground);

    using H = Alignment::Horizontal;
    // General and any other value write no text-align, leaving the reader's default.
    switch (parts.format.alignment.horizontal) {
    case H::Left: css << QStringLiteral("text-align:left"); break;
    case H::Center:
    case H::CenterContinuous: css << QStringLiteral("text-align:center"); break;
    case H::Right: css << QStringLiteral("text-align:right"); break;
    case H::Justify:
    case H::Distributed: css << QStringLiteral("text-align:justify"); break;
    default: break;
    }
    using V = Alignment::Vertical;
    const V vertical = parts.format.alignment.vertical;
    // Every vertical value other than Top and Bottom, Center included, becomes middle.
    css << QStringLiteral("vertical-align:%1")
               .arg(vertical == V::Top      ? QStringLiteral("top")
                    : vertical == V::Bottom ? QStringLiteral("bottom")
                                            : QStringLiteral("middle"));
    // Cells keep their spaces and tabs.
    css << QStringLiteral("white-space:%1").arg(parts.format.alignment.wrapText ? "pre-wrap" : "pre");

    const Border& border = parts.border;
    const std::pair<const char*, const BorderLine*> sides[] = {
        {"border-top", &border.top}, {"border-right", &border.right},
        {"border-bottom", &border.bottom}, {"border-left", &border.left}};
    // Sides whose style is empty or "none" write no declaration.
    for (const auto& [side, line] : sides) {
        if (!line->style.isEmpty() && line->style != QLatin1String("none"))
            css << QLatin1String(side) + u':' + CssBorder(*line);
    }
    return css.join(u';');
}

// The rows (columns) first..last that are not hidden.
std::vector<int> Shown(int first, int last, const std::function<bool(int)>& hidden)
{
    std::vector<int> shown;
    // Calls hidden once per index and returns the indexes in ascending order; the result is empty
    // when last < first.
    for (int index = first; index <= last; ++index) {
        if (!hidden(index))
            shown.push_back(index);
    }
    return shown;
}

// ---- Reading ----

// A document that loads none of the pictures or style sheets the HTML names.
class DetachedDocument final : public QTextDocument {
protected:
    // An empty variant for every resource means images and linked style sheets stay unloaded.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Searches depth-first in document order: each child is tested, then searched, before its next
// sibling. Returns null when the frame holds no table.
QTextTable* FirstTable(QTextFrame* frame)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            return table;
        if (QTextTable* table = FirstTable(child))
            return table;
    }
    return nullptr;
}

QString CellText(const QTextTableCell& cell)
{
    QStringList lines;
    // Only blocks are read; a frame nested in the cell, such as an inner table, has no valid
    // current block and is skipped.
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (it.currentBlock().isValid())
            lines << it.currentBlock().text();
    }
    QString text = lines.join(u'\n');
    // Line separators from <br> become newlines and non-breaking spaces become plain spaces, so
    // the text matches what a cell stores.
    text.replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
    // Without the space that the lines of the HTML's source leave at the cell's end.
    return text.trimmed();
}

// The character format of the cell's first text: the look the cell's text has.
QTextCharFormat TextFormat(const QTextTableCell& cell)
{
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        for (QTextBlock::iterator fragment = it.currentBlock().begin(); !fragment.atEnd(); ++fragment) {
            // Fragments of only whitespace are passed over. A cell with no visible text falls back
            // to the cell's own format.
            if (!fragment.fragment().text().trimmed().isEmpty())
                return fragment.fragment().charFormat();
        }
    }
    return cell.format();
}

Alignment::Horizontal HorizontalOf(const QTextTableCell& cell)
{
    const QTextBlockFormat block = cell.firstCursorPosition().blockFormat();
    // Without an explicit alignment the cell is General. Centre is tested before right and
    // justify; everything else, left included, maps to Left.
    if (!block.hasProperty(QTextFormat::BlockAlignment))
        return Alignment::Horizontal::General;
    const Qt::Alignment alignment = block.alignment();
    return alignment & Qt::AlignHCenter   ? Alignment::Horizontal::Center
           : alignment & Qt::AlignRight   ? Alignment::Horizontal::Right
           : alignment & Qt::AlignJustify ? Alignment::Horizontal::Justify
                                          : Alignment::Horizontal::Left;
}

Alignment::Vertical VerticalOf(const QTextTableCell& cell)
{
    const QTextCharFormat format = cell.format();
    // Bottom is the default, both when no alignment is set and for any value other than top or
    // middle.
    if (!format.hasProperty(QTextFormat::TextVerticalAlignment))
        return Alignment::Vertical::Bottom;
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignTop: return Alignment::Vertical::Top;
    case QTextCharFormat::AlignMiddle: return Alignment::Vertical::Center;
    default: return Alignment::Vertical::Bottom;
    }
}

} // namespace

QString WriteHtmlTable(const Workbook& workbook, int sheet, const CellRange& range)
{
    const Sheet& shown = workbook.sheet(sheet);
    const std::vector<int> rows = Shown(range.firstRow, range.lastRow, [&](int row) { return shown.isRowHidden(row); });
    const std::vector<int> columns =
        Shown(range.firstColumn, range.lastColumn, [&](int column) { return shown.isColumnHidden(column); });
    // Counts how many of the shown indexes fall in first..last inclusive.
    const auto shownIn = [](const std::vector<int>& indexes, int first, int last) {
        return std::count_if(indexes.begin(), indexes.end(), [&](int i) { return i >= first && i <= last; });
    };

    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n"
                                  "<table style=\"border-collapse:collapse\">\n");
    for (const int row : rows) {
        html += QStringLiteral("<tr>");
        for (const int column : columns) {
            // A merge shows as one cell at its first shown row and column in the range.
            int rowSpan = 1, columnSpan = 1, fromRow = row, fromColumn = column;
            if (const CellRange* merge = shown.mergedRangeAt(row, column)) {
                // The merge is clipped to the copied range. For example, a merge over rows 2–5
                // copied from row 3 with row 4 hidden gives inRange rows 3–5 and shown rows 3 and
                // 5, so rowSpan is 2 and the cell is written at row 3.
                const CellRange inRange{std::max(merge->firstRow, range.firstRow),
                                        std::max(merge->firstColumn, range.firstColumn),
                                        std::min(merge->lastRow, range.lastRow),
                                        std::min(merge->lastColumn, range.lastColumn)};
                const auto firstRow = std::find_if(rows.begin(), rows.end(), [&](int r) { return r >= inRange.firstRow; });
                const auto firstColumn =
                    std::find_if(columns.begin(), columns.end(), [&](int c) { return c >= inRange.firstColumn; });
                // Each search finds at least the current row or column, since it lies inside
                // inRange. Every other shown cell of the merge is skipped so that the spans cover
                // it.
                if (*firstRow != row || *firstColumn != column)
                    continue;
                rowSpan = int(shownIn(rows, inRange.firstRow, inRange.lastRow));
                columnSpan = int(shownIn(columns, inRange.firstColumn, inRange.lastColumn));
                // Style and text come from the merge's top-left cell, even when that cell lies
                // outside the copied range.
                fromRow = merge->firstRow;
                fromColumn = merge->firstColumn;
            }
            html += QStringLiteral("<td");
            if (rowSpan > 1)
                html += QStringLiteral(" rowspan=\"%1\"").arg(rowSpan);
            if (columnSpan > 1)
                html += QStringLiteral(" colspan=\"%1\"").arg(columnSpan);
            // Escaping keeps a double quote in a font name from closing the style attribute.
            html += QStringLiteral(" style=\"%1\">").arg(CellStyle(workbook.formatParts(sheet, fromRow, fromColumn)).toHtmlEscaped());
            // Newlines are turned into <br> after escaping, so the tags themselves are not
            // escaped.
            html += workbook.displayText(sheet, fromRow, fromColumn).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    return html;
}

std::optional<std::vector<HtmlCell>> ReadHtmlTable(const QString& html)
{
    DetachedDocument document;
    document.setHtml(html);
    const QTextTable* table = FirstTable(document.rootFrame());
    if (!table)
        return std::nullopt;
    std::vector<HtmlCell> cells;
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // Within a span, cellAt returns the spanning cell, whose row and column are its
            // top-left, so only the visit at that corner records it.
            if (!cell.isValid() || cell.row() != row || cell.column() != column)
                continue;   // covered by a span
            HtmlCell& read = cells.emplace_back();
            read.row = row;
            read.column = column;
            read.rowSpan = cell.rowSpan();
            read.columnSpan = cell.columnSpan();
            read.text = CellText(cell);
            const QTextCharFormat format = TextFormat(cell);
            // QFont::Bold is 700, so a semibold weight of 600 reads as not bold.
            read.bold = format.fontWeight() >= QFont::Bold;
            read.italic = format.fontItalic();
            read.underline = format.fontUnderline();
            read.strikeOut = format.fontStrikeOut();
            // Colours are set only when the HTML gives them; otherwise read.color and read.fill
            // keep HtmlCell's defaults.
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                read.color = format.foreground().color();
            const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            if (cellFormat.hasProperty(QTextFormat::BackgroundBrush) && cellFormat.background().style() != Qt::NoBrush)
                read.fill = cellFormat.background().color();
            read.horizontal = HorizontalOf(cell);
            read.vertical = VerticalOf(cell);
        }
    }
    return cells;
}

// Overwrites the font flags, colour, fill and alignment. Font name and size, borders and the
// number format are left as they were.
void ApplyHtmlLook(const HtmlCell& cell, FormatParts& parts)
{
    parts.font.bold = cell.bold;
    parts.font.italic = cell.italic;
    parts.font.underline = cell.underline;
    parts.font.strikeOut = cell.strikeOut;
    parts.font.color = cell.color;
    // A valid fill becomes a solid pattern with that colour as its foreground, the same field
    // CellStyle writes as background-color. An invalid one resets the fill to its default.
    parts.fill = cell.fill.isValid() ? Fill{QStringLiteral("solid"), cell.fill, {}} : Fill{};
    parts.format.alignment.horizontal = cell.horizontal;
    parts.format.alignment.vertical = cell.vertical;
}

} // namespace spreadsheet
