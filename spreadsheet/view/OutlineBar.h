#pragma once

#include "spreadsheet/model/Outline.h"

#include <QWidget>

class QHeaderView;

namespace spreadsheet {

class SheetGrid;

// The outline of a grid's rows (left of their headers) or columns (above theirs), shown
// when the sheet has groups: level buttons 1, 2, ... beside the other headers that show the
// sheet to that level, and for each group a bracket along its rows with a button on the
// row after it, "-" to collapse the group and "+" to expand it. Each click is one undoable
// step on the workbook. The bar follows the grid's scrolling, zoom and frozen panes.
class OutlineBar final : public QWidget {
    Q_OBJECT

public:
    OutlineBar(SheetGrid& grid, bool columns);

    // Reads the sheet's groups again.
    void refresh();
    // How wide (tall, for columns) it is: the room its levels take; 0 without groups.
    int breadth() const;
    // Where the other headers lie along the bar (its level buttons go beside them) and the
    // cells begin.
    void setHeaderSize(int size) { m_headerSize = size; }

    const std::vector<OutlineGroup>& groups() const { return m_groups; }
    // The buttons in the bar's coordinates; a group's is empty while the row after it is
    // not in view.
    QRect levelButton(int level) const;
    QRect groupButton(const OutlineGroup& group) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QHeaderView& header() const;
    // Where a row (column) begins along the bar and how long it is there; frozen ones do not
    // scroll, the others scroll under them.
    std::pair<int, int> place(int index) const;
    QRect along(int level, int start, int length) const;

    SheetGrid& m_grid;
    const bool m_columns;
    OutlineLines m_lines;
    std::vector<OutlineGroup> m_groups;
    int m_depth = 0;
    int m_headerSize = 0;
};

} // namespace spreadsheet
