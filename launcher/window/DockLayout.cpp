/*
 * Lays out children in two passes. setGeometry first places the edge-docked entries against a free
 * rectangle that shrinks as each one takes its strip. It then places free entries at their design
 * rectangles, shifted or stretched by how far the layout's rectangle differs from the design size.
 * Each entry pairs a QLayoutItem that the layout owns with its dock, extent, margins, design
 * rectangle and anchors. The add, replace, setExtent and resizePlaced calls edit those entries and
 * then invalidate, so the parent lays out again.
 */
#include "launcher/window/DockLayout.h"

#include <QWidget>

#include <utility>

DockLayout::DockLayout(QWidget* parent, QSize designSize) : QLayout(parent), m_designSize(designSize)
{
    // Zero margins and spacing mean docked extents and design rectangles map straight onto the
    // parent's rectangle, with nothing added around or between them.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

DockLayout::~DockLayout()
{
    // Deleting a QWidgetItem does not delete its widget; the widgets stay with their parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void DockLayout::addDocked(QWidget* widget, Dock dock, int extent, QMargins margins)
{
    // addChildWidget reparents the widget to the layout's parent before the entry is recorded; the
    // new QWidgetItem belongs to the layout.
    addChildWidget(widget);
    m_entries.append({new QWidgetItem(widget), dock, extent, margins, {}, {}});
    invalidate();
}

void DockLayout::addPlaced(QWidget* widget, QRect design, Qt::Edges anchors)
{
    addChildWidget(widget);
    // Dock::None marks a free entry, which the docking pass skips; its extent and margins are
    // unused.
    m_entries.append({new QWidgetItem(widget), Dock::None, 0, {}, design, anchors});
    invalidate();
}

DockLayout::Entry* DockLayout::find(QWidget* widget)
{
    for (Entry& entry : m_entries) {
        if (entry.item->widget() == widget)
            return &entry;
    }
    return nullptr;
}

void DockLayout::replace(QWidget* from, QWidget* to)
{
    // Only the item changes: the entry keeps its dock, extent, margins, design, anchors and index
    // in m_entries, so `to` is laid out exactly where `from` was.
    Entry* entry = find(from);
    Q_ASSERT(entry);
    if (!entry)
        return;
    addChildWidget(to);
    to->stackUnder(from);
    // The old QWidgetItem is deleted but its widget is not; `from` keeps its last geometry and
    // this layout no longer sets it.
    delete std::exchange(entry->item, new QWidgetItem(to));
    invalidate();
}

void DockLayout::setExtent(QWidget* widget, int extent)
{
    // A widget not in the layout is ignored.
    if (Entry* entry = find(widget)) {
        entry->extent = extent;
        invalidate();
    }
}

void DockLayout::resizePlaced(QWidget* widget, QSize size, Qt::Edges keep)
{
    if (Entry* entry = find(widget)) {
        // The top-left stays unless `keep` names the right or bottom edge. For example, design
        // (10,10,50x20) resized to 70x20 keeping RightEdge becomes (-10,10,70x20), with its right
        // edge still at x=59.
        const QRect before = entry->design;
        entry->design.setSize(size);
        if (keep & Qt::RightEdge)
            entry->design.moveRight(before.right());
        if (keep & Qt::BottomEdge)
            entry->design.moveBottom(before.bottom());
        invalidate();
    }
}

int DockLayout::extent(QWidget* widget) const
{
    // Gives 0 both for a widget not in the layout and for a free entry.
    for (const Entry& entry : m_entries) {
        if (entry.item->widget() == widget)
            return entry.extent;
    }
    return 0;
}

void DockLayout::addItem(QLayoutItem* item)
{
    // Items added through QLayout's generic interface fill the free area.
    m_entries.append({item, Dock::Fill, 0, {}, {}, {}});
}

QLayoutItem* DockLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    // The caller now owns the item; the entry's dock data is dropped with it.
    return m_entries.takeAt(index).item;
}

int DockLayout::count() const
{
    return int(m_entries.size());
}

QSize DockLayout::sizeHint() const
{
    return m_designSize;
}

// The height that the edge-docked children need, so a scrolling parent knows how far
// its content reaches.
QSize DockLayout::minimumSize() const
{
    // Only visible top and bottom entries count. For example, a top entry of extent 40 with
    // margins of 5 above and below, plus a bottom entry of extent 20, give a minimum height of 70.
    int height = 0;
    for (const Entry& entry : m_entries) {
        if ((entry.dock == Dock::Top || entry.dock == Dock::Bottom) && !entry.item->isEmpty())
            height += entry.margins.top() + entry.extent + entry.margins.bottom();
    }
    return {0, height};
}

void DockLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Edges first, in the classic order (top, bottom, left, right), then what fills.
    QRect free = rect;
    // Margins are taken inside the strip. A top entry of extent 40 with top margin 5 takes 45
    // pixels and is drawn 40 high, starting 5 below the strip's top.
    const auto place = [](const Entry& entry, QRect area) {
        entry.item->widget()->setGeometry(area.marginsRemoved(entry.margins));
    };
    // Each dock kind is its own pass over all entries. Every top entry is therefore placed before
    // any bottom entry, whatever the order of adding; within one kind, entries stack in order of
    // adding. Hidden items report isEmpty and take no room.
    for (Dock dock : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Fill}) {
        for (const Entry& entry : m_entries) {
            if (entry.dock != dock || entry.item->isEmpty())
                continue;
            const QMargins& m = entry.margins;
            switch (dock) {
            case Dock::Top: {
                const int taken = m.top() + entry.extent + m.bottom();
                place(entry, QRect(free.left(), free.top(), free.width(), taken));
                free.setTop(free.top() + taken);
                break;
            }
            case Dock::Bottom: {
                const int taken = m.top() + entry.extent + m.bottom();
                // QRect::bottom is top plus height minus 1, hence the +1. With free top 0 and
                // height 100 (bottom 99) and taken 30, the strip starts at y=70 and the free area
                // then ends at bottom 69.
                place(entry, QRect(free.left(), free.bottom() + 1 - taken, free.width(), taken));
                free.setBottom(free.bottom() - taken);
                break;
            }
            case Dock::Left: {
                const int taken = m.left() + entry.extent + m.right();
                place(entry, QRect(free.left(), free.top(), taken, free.height()));
                free.setLeft(free.left() + taken);
                break;
            }
            case Dock::Right: {
                const int taken = m.left() + entry.extent + m.right();
                place(entry, QRect(free.right() + 1 - taken, free.top(), taken, free.height()));
                free.setRight(free.right() - taken);
                break;
            }
            case Dock::Fill:
                // Every fill entry gets the whole remaining area.
                place(entry, free);
                break;
            case Dock::None:
                break;
            }
        }
    }
    // Free children keep their distances to the edges they are anchored to.
    for (const Entry& entry : m_entries) {
        if (entry.dock != Dock::None)
            continue;
        QRect placed = entry.design;
        // The design rectangle is relative to the layout's top-left; growX and growY are negative
        // when the rectangle is smaller than the design size.
        const int growX = rect.width() - m_designSize.width();
        const int growY = rect.height() - m_designSize.height();
        // Anchored right only, the entry moves with the right edge; anchored left and right, it
        // stretches. With design width 800 and a rect 900 wide, a design (700,10,80x20) moves to
        // x=800, or widens to 180 when also anchored left.
        if (entry.anchors & Qt::RightEdge) {
            if (entry.anchors & Qt::LeftEdge)
                placed.setWidth(placed.width() + growX);
            else
                placed.translate(growX, 0);
        }
        if (entry.anchors & Qt::BottomEdge) {
            if (entry.anchors & Qt::TopEdge)
                placed.setHeight(placed.height() + growY);
            else
                placed.translate(0, growY);
        }
        // Adding the layout rectangle's origin turns design coordinates into parent coordinates.
        entry.item->widget()->setGeometry(placed.translated(rect.topLeft()));
    }
}
