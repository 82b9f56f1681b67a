/*
 * Draws a grid's row or column outline as a child widget of the grid and turns clicks on it into
 * workbook steps. refresh reads the outline lines of the current sheet and derives the groups and
 * depth from them. breadth tells the owner how much room to give the bar, and setHeaderSize sets
 * where the cells begin along it. Painting and clicks compute every button and bracket from the
 * grid's header view at that moment, so scrolling, zoom and frozen panes are followed without
 * stored positions. A click becomes showOutlineLevel or collapseGroup, and a SpreadsheetError from
 * either is reported through the sheet model's editRefused signal.
 */
#include "spreadsheet/view/OutlineBar.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/SheetGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace spreadsheet {

namespace {

// Across the bar means at right angles to the rows (columns) it follows.
constexpr int LevelSize = 16;     // the room of one level across the bar
constexpr int ButtonSize = 13;
constexpr int Margin = 2;

} // namespace

OutlineBar::OutlineBar(SheetGrid& grid, bool columns)
    : QWidget(&grid), m_grid(grid), m_columns(columns)
{
    setObjectName(columns ? QStringLiteral("ColumnOutline") : QStringLiteral("RowOutline"));
    // The bar starts hidden.
    hide();
}

void OutlineBar::refresh()
{
    const Workbook* workbook = m_grid.workbook();
    // Cleared first, so with no workbook or a non-worksheet sheet there are no groups, the depth
    // is 0 and the breadth is 0.
    m_lines = {};
    if (workbook && m_grid.sheetModel().currentSheet().isWorksheet()) {
        const Sheet& sheet = m_grid.sheetModel().currentSheet();
        m_lines = m_columns ? ColumnOutline(sheet) : RowOutline(sheet);
    }
    m_groups = OutlineGroups(m_lines);
    m_depth = OutlineDepth(m_lines);
    update();
}

int OutlineBar::breadth() const
{
    // A depth of d has d + 1 level buttons: a depth of 2 takes 3 × 16 + 2 × 2 = 52 px.
    return m_depth > 0 ? (m_depth + 1) * LevelSize + 2 * Margin : 0;
}

QHeaderView& OutlineBar::header() const
{
    return m_columns ? *m_grid.horizontalHeader() : *m_grid.verticalHeader();
}

std::pair<int, int> OutlineBar::place(int index) const
{
    const QHeaderView& shown = header();
    const Sheet& sheet = m_grid.sheetModel().currentSheet();
    const int frozen = m_columns ? sheet.frozenColumns() : sheet.frozenRows();
    // Frozen sections are placed by their fixed position; scrolled ones are placed by their
    // viewport position and cut where the frozen part ends.
    const int frozenEnd = frozen > 0 ? shown.sectionPosition(frozen) : 0;
    const int start = index < frozen ? shown.sectionPosition(index) : shown.sectionViewportPosition(index);
    const int end = start + shown.sectionSize(index);
    if (index < frozen)
        return {m_headerSize + start, end - start};
    // With frozen rows ending at 40, a row scrolled to 30 and 20 px tall starts at 40 with a
    // length of 10; a row wholly under the frozen part has a length of 0.
    return {m_headerSize + std::max(start, frozenEnd), std::max(0, end - std::max(start, frozenEnd))};
}

QRect OutlineBar::along(int level, int start, int length) const
{
    // Level 1 starts at the margin, and level 3 at 2 + 2 × 16 = 34.
    const int across = Margin + (level - 1) * LevelSize;
    return m_columns ? QRect(start, across, length, LevelSize) : QRect(across, start, LevelSize, length);
}

QRect OutlineBar::levelButton(int level) const
{
    // Level buttons sit in the stretch before the cells, centred in their level's slot.
    const QRect room = along(level, (m_headerSize - LevelSize) / 2, LevelSize);
    return QRect(0, 0, ButtonSize, ButtonSize).translated(room.center() - QPoint(ButtonSize / 2, ButtonSize / 2));
}

QRect OutlineBar::groupButton(const OutlineGroup& group) const
{
    const int after = group.last + 1;
    // A group's button belongs on the section after its last one; there is none when that section
    // is past the end or hidden.
    if (after >= header().count() || header().isSectionHidden(after))
        return {};
    const auto [start, length] = place(after);
    // The button is dropped when less than half a button's size (6 px) of that section is in view.
    if (length < ButtonSize / 2)
        return {};
    const QRect room = along(group.level, start + (length - LevelSize) / 2, LevelSize);
    return QRect(0, 0, ButtonSize, ButtonSize).translated(room.center() - QPoint(ButtonSize / 2, ButtonSize / 2));
}

void OutlineBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QColor ink = palette().color(QPalette::WindowText);
    const auto drawButton = [&](const QRect& button, const QString& label) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().color(QPalette::Button));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        painter.setPen(ink);
        painter.drawText(button, Qt::AlignCenter, label);
    };
    QFont small = font();
    small.setPixelSize(ButtonSize - 3);
    painter.setFont(small);
    for (int level = 1; level <= m_depth + 1; ++level)
        drawButton(levelButton(level), QString::number(level));

    // The brackets and their buttons, over the cells only.
    painter.setClipRect(m_columns ? QRect(m_headerSize, 0, width(), height()) : QRect(0, m_headerSize, width(), height()));
    for (const OutlineGroup& group : m_groups) {
        const bool collapsed = IsCollapsed(m_lines, group);
        const QRect button = groupButton(group);
        const auto [lastStart, lastLength] = place(group.last);
        // Collapsed groups draw no bracket, and neither does a group whose last section lies under
        // the frozen part.
        if (!collapsed && lastLength > 0) {   // not scrolled under frozen rows
            const int start = place(group.first).first;
            // The bracket stops at the button's near edge when the button shows, otherwise at the
            // end of the group's last section.
            const int end = button.isEmpty() ? lastStart + lastLength : (m_columns ? button.left() : button.top());
            if (end > start) {
                const QRect line = along(group.level, start + 1, end - start - 1);
                painter.setPen(ink);
                if (m_columns) {
                    painter.drawLine(line.left(), line.center().y(), line.right(), line.center().y());
                    // A 3 px tick at the bracket's start marks where the group begins.
                    painter.drawLine(line.left(), line.center().y(), line.left(), line.center().y() + 3);
                } else {
                    painter.drawLine(line.center().x(), line.top(), line.center().x(), line.bottom());
                    painter.drawLine(line.center().x(), line.top(), line.center().x() + 3, line.top());
                }
            }
        }
        if (!button.isEmpty())
            drawButton(button, collapsed ? QStringLiteral("+") : QStringLiteral("-"));
    }
}

void OutlineBar::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from reaching the grid underneath.
    event->accept();   // the click is the bar's, not the grid's
}

void OutlineBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    Workbook* workbook = m_grid.workbook();
    if (!workbook || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    try {
        // Level buttons are tested first; the first button containing the point acts, and the
        // handler returns.
        for (int level = 1; level <= m_depth + 1; ++level) {
            if (levelButton(level).contains(at)) {
                workbook->showOutlineLevel(m_grid.sheet(), m_columns, level);
                return;
            }
        }
        for (const OutlineGroup& group : m_groups) {
            if (groupButton(group).contains(at)) {
                // The group's state is inverted: an expanded group collapses and a collapsed group
                // expands.
                workbook->collapseGroup(m_grid.sheet(), m_columns, group, !IsCollapsed(m_lines, group));
                return;
            }
        }
    } catch (const SpreadsheetError& error) {
        emit m_grid.sheetModel().editRefused(error.message());
    }
}

} // namespace spreadsheet
