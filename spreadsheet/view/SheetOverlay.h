#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QImage>
#include <QModelIndex>
#include <QWidget>

#include <optional>
#include <vector>

namespace spreadsheet {

class SheetGrid;

// What lies over a grid's cells: the sheet's pictures and its comments' boxes. A comment
// shows beside its cell while the mouse is over the cell, or always while all comments
// are shown. A click selects a picture; dragging it moves it, dragging its corner handle
// resizes it, Delete deletes it, each one undoable step. Ctrl+click on a linked cell
// follows the link (linkActivated).
class SheetOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit SheetOverlay(SheetGrid& grid);

    void setCommentsShown(bool shown);
    bool commentsShown() const { return m_commentsShown; }
    // The picture selected on the shown sheet, or -1.
    int selectedPicture() const { return m_selected; }
    void selectPicture(int index);
    // Where a picture of the shown sheet lies in the grid's viewport.
    QRect pictureRect(int index) const;
    // Where a comment's box lies in the grid's viewport (for a cell with a comment).
    QRect commentRect(int row, int column) const;

    // Shows what changed of the workbook's markup (Workbook::markupChanged).
    void markupChanged();

signals:
    void linkActivated(const spreadsheet::Hyperlink& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Sheet* shownSheet() const;
    void watch(QWidget& viewport);
    // The top-left corner of a cell in the overlay: where the grid or a frozen pane shows it.
    QPoint cellCorner(int row, int column) const;
    // Where what is anchored at a cell can be seen: not under a frozen pane it scrolls under.
    QRect visibleArea(int row, int column) const;
    double zoomScale() const;
    int pictureAt(const QPoint& point) const;
    // The place of a picture whose top-left corner is at `topLeft` in the viewport, of `size`.
    Picture placeAt(int index, const QPoint& topLeft, const QSize& size) const;
    bool mousePress(const QMouseEvent& event, const QPoint& point, const QModelIndex& index);
    void mouseMove(const QPoint& point, const QModelIndex& index);
    void mouseRelease();
    void drawComment(QPainter& painter, const Comment& comment) const;
    const QImage& image(int index) const;

    SheetGrid& m_grid;
    bool m_commentsShown = false;
    std::optional<std::pair<int, int>> m_hovered;   // the cell with a comment under the mouse
    int m_selected = -1;
    // A drag of the selected picture: where it started and the picture's rectangle then,
    // the rectangle now; resizing when it started on the handle.
    struct Drag {
        QPoint start;
        QRect from;
        QRect to;
        bool resizing = false;
    };
    std::optional<Drag> m_drag;
    mutable std::vector<QImage> m_images;           // decoded pictures of the shown sheet
};

} // namespace spreadsheet
