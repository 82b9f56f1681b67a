#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QSize>

// The classic docking layout: children docked to the top, bottom, left or right edge
// stack against that edge in the order they were added, each keeping its extent (its
// height when docked top or bottom, its width when docked left or right) and its
// margins; the child docked to fill takes what is left. Free children keep their
// design rectangle, moved or stretched with the edges they are anchored to. Hidden
// children take no room.
enum class Dock { None, Top, Bottom, Left, Right, Fill };

class DockLayout final : public QLayout {
public:
    // `designSize` is the parent's design size, which anchors of free children refer to.
    explicit DockLayout(QWidget* parent, QSize designSize = {});
    ~DockLayout() override;

    // Docks `widget`; `extent` is its height (top, bottom) or width (left, right).
    void addDocked(QWidget* widget, Dock dock, int extent = 0, QMargins margins = {});
    // Places `widget` at its design rectangle, anchored to `anchors` of the parent.
    void addPlaced(QWidget* widget, QRect design, Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge);
    // Changes a docked widget's extent (a picture's height, a label's content height).
    void setExtent(QWidget* widget, int extent);
    int extent(QWidget* widget) const;
    // Puts `to` in the place of `from`: its dock, extent, margins or design rectangle, and
    // its place among its siblings. `from` stays the caller's.
    void replace(QWidget* from, QWidget* to);
    // Changes the size of a freely placed widget; the edges `keep` stay where they are.
    void resizePlaced(QWidget* widget, QSize size, Qt::Edges keep = Qt::LeftEdge | Qt::TopEdge);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        Dock dock;
        int extent;
        QMargins margins;
        QRect design;
        Qt::Edges anchors;
    };
    Entry* find(QWidget* widget);

    QList<Entry> m_entries;
    QSize m_designSize;
};
