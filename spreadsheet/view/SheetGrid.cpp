/*
 * Shows a worksheet in a table view whose cells are painted straight from the workbook, and
 * handles editing, frozen panes, outline bars and the clipboard around it. SheetModel is the one
 * model; CellDelegate paints each cell and passes the line editor's keys and focus losses to the
 * grid, which decides where the current cell goes and lets a formula point at cells with the
 * arrows or the mouse. Each model reset deletes the FrozenPane views and builds them again; they
 * share the model and the selection model and lie over the grid's frozen rows, columns and corner.
 * Workbook signals reapply sizes, hidden sections and spans, and bring back the selection saved
 * before a reset. Sizes dragged in a header are written to the workbook once the mouse button is
 * released.
 */
#include "spreadsheet/view/SheetGrid.h"

#include "spreadsheet/model/CellNavigation.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/CellPainting.h"
#include "spreadsheet/view/ClipboardHtml.h"
#include "spreadsheet/view/OutlineBar.h"
#include "spreadsheet/view/SheetOverlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>

#include <algorithm>

namespace spreadsheet {

namespace {

// ---- Painting a cell's marks and selection (the cell itself: PaintCell) ----

// The mark of a formula whose result was not recalculated: a blue triangle in the cell's
// top left corner (comments are marked in the top right one, in red).
const QColor StaleMarkColor(0x1F, 0x6F, 0xE0);

void DrawStaleMark(QPainter& painter, const QRect& rect)
{
    // At most 6 pixels, and smaller in a tiny cell so the triangle stays inside it.
    const int size = std::min({6, rect.width(), rect.height()});
    const QPoint corner = rect.topLeft();
    painter.setPen(Qt::NoPen);
    painter.setBrush(StaleMarkColor);
    painter.drawPolygon(QPolygon({corner, corner + QPoint(size, 0), corner + QPoint(0, size)}));
}

// A cell with a comment: a red triangle in its top right corner.
void DrawCommentMark(QPainter& painter, const QRect& rect)
{
    const int size = std::min({6, rect.width(), rect.height()});
    // QRect::right() is one pixel short of left + width, so + 1 puts the corner on the cell's
    // right edge.
    const QPoint corner = rect.topRight() + QPoint(1, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD0, 0x10, 0x10));
    painter.drawPolygon(QPolygon({corner, corner - QPoint(size, 0), corner + QPoint(0, size)}));
}

} // namespace

// Paints the cells from the workbook itself (one lookup per cell, no QVariant per role)
// and edits them in a line edit, whose keys and focus the grid has a say in.
class CellDelegate final : public QStyledItemDelegate {
public:
    CellDelegate(SheetGrid& grid, QObject* parent)
        : QStyledItemDelegate(parent), m_grid(grid), m_model(grid.m_model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Workbook& workbook = *m_model.workbook();
        const int sheet = m_model.sheet(), row = index.row(), column = index.column();
        const QRect& rect = option.rect;
        painter->save();
        // Cell, marks, selection tint and current-cell frame are painted in that order, each over
        // the one before.
        PaintCell(*painter, workbook, sheet, row, column, rect, canvas(option));
        if (workbook.hasStaleResult(sheet, row, column))
            DrawStaleMark(*painter, rect);
        if (workbook.sheet(sheet).commentAt(row, column))
            DrawCommentMark(*painter, rect);

        if (option.state & QStyle::State_Selected) {
            QColor highlight = option.palette.color(QPalette::Highlight);
            // An alpha of 60 out of 255 lets the cell's fill and text show through the highlight.
            highlight.setAlpha(60);
            painter->fillRect(rect, highlight);
        }
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (view && view->currentIndex() == index) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            // Drawn 1 pixel inside, so the 2-pixel pen stays within the cell and is not cut off by
            // its neighbours.
            painter->drawRect(rect.adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // A stale result's tooltip comes before a hyperlink's in the same cell.
        if (event->type() == QEvent::ToolTip && index.isValid()
            && m_model.workbook()->hasStaleResult(m_model.sheet(), index.row(), index.column())) {
            QToolTip::showText(event->globalPos(), SheetGrid::tr("The result was not recalculated."), view,
                               option.rect);
            return true;
        }
        const Hyperlink* link = index.isValid() ? m_model.currentSheet().hyperlinkAt(index.row(), index.column()) : nullptr;
        if (event->type() == QEvent::ToolTip && link) {
            // Without a tooltip of its own, a link shows its target, or its location when it has
            // no target.
            const QString place = link->target.isEmpty() ? link->location : link->target;
            QToolTip::showText(event->globalPos(),
                               (link->tooltip.isEmpty() ? place : link->tooltip) + u'\n'
                                   + SheetGrid::tr("Ctrl+click to follow the link."),
                               view, option.rect);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    // Commits the edit in `editor` and closes it; where the current cell goes next is the
    // grid's to say. (Qt's delegates commit on Enter from a queued call; the grid commits
    // at once.)
    void commit(QLineEdit& editor)
    {
        // NoHint, so Qt does not move the current cell: editorKeyPressed and moveAfterEdit do that
        // after the commit.
        emit commitData(&editor);
        emit closeEditor(&editor, QAbstractItemDelegate::NoHint);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        // Handed to the grid, which commits only for the keys that end the edit.
        const auto commit = [this, editor] { this->commit(*editor); };
        // A key the grid has used is consumed and never reaches the editor.
        if (editor && event->type() == QEvent::KeyPress
            && m_grid.editorKeyPressed(*editor, *static_cast<QKeyEvent*>(event), commit))
            return true;
        // While a formula is edited, losing focus to the grid does not close the editor, so a
        // click on a cell can point at it.
        if (editor && event->type() == QEvent::FocusOut && m_grid.keepsEditing(*editor))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The view's cells side by side, with the grid lines the cells paint (see SetUpView).
    CellCanvas canvas(const QStyleOptionViewItem& option) const
    {
        CellCanvas canvas;
        canvas.font = [this](int font) { return m_model.font(font); };
        canvas.digitWidth = m_model.digitWidth();
        canvas.automaticColor = option.palette.color(QPalette::Text);
        // The style's grid colour only when the sheet shows grid lines; otherwise the canvas keeps
        // its default colour.
        if (m_model.currentSheet().showGridLines() && option.widget) {
            canvas.gridLineColor = QColor::fromRgba(
                QRgb(option.widget->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget)));
        }
        if (const auto* view = qobject_cast<const QTableView*>(option.widget)) {
            // Widths come from the header, so hidden columns and sizes being dragged count as they
            // are shown.
            canvas.lastColumn = m_model.columnCount() - 1;
            canvas.columnWidth = [header = view->horizontalHeader()](int column) { return header->sectionSize(column); };
        }
        return canvas;
    }

    SheetGrid& m_grid;
    const SheetModel& m_model;
};

namespace {

// Whether an edit that `trigger` would start is refused: the cell is locked on a
// protected sheet (the model tells why).
bool EditRefused(const QAbstractItemView& view, SheetModel& model, const QModelIndex& index,
                 QAbstractItemView::EditTrigger trigger)
{
    // AllEditTriggers is what a direct edit() call passes; it counts as starting an edit whatever
    // triggers the view has.
    const bool starts = (view.editTriggers() & trigger) || trigger == QAbstractItemView::AllEditTriggers;
    // Only a valid cell that the model will not let be edited is refused; the model says why.
    return starts && index.isValid() && !model.mayEdit(index.row(), index.column());
}

void SetUpView(QTableView& view, SheetGrid& grid)
{
    const SheetModel& model = grid.sheetModel();
    // The view is the delegate's parent, so the delegate goes with the view.
    view.setItemDelegate(new CellDelegate(grid, &view));
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                         | QAbstractItemView::AnyKeyPressed);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setWordWrap(false);
    // A minimum of 1 lets rows and columns smaller than the header's own minimum keep the
    // workbook's size.
    view.verticalHeader()->setMinimumSectionSize(1);
    view.horizontalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The cells paint the grid lines (PaintCell), so that text reaching over empty
    // neighbours is not crossed by them. As such text reaches over the cells of its row
    // on either side, a changed cell or width repaints the whole view.
    view.setShowGrid(false);
    // A whole repaint, since a cell's text may reach over its neighbours.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, view.viewport(), qOverload<>(&QWidget::update));
    QObject::connect(view.horizontalHeader(), &QHeaderView::sectionResized, view.viewport(), qOverload<>(&QWidget::update));
}

} // namespace

// ---- Frozen panes ----

// A view of the grid's frozen rows, columns or corner, laid over the grid: the same
// model, selection and sizes; it scrolls only along its frozen part with the grid, and
// passes wheel turns and focus to the grid.
class FrozenPane final : public QTableView {
public:
    FrozenPane(SheetGrid& grid, bool showsRowHeader, bool showsColumnHeader)
        : QTableView(&grid), m_grid(grid)
    {
        // Sharing the selection model makes the selection and the current cell one across the grid
        // and its panes.
        setModel(&grid.m_model);
        setSelectionModel(grid.selectionModel());
        SetUpView(*this, grid);
        viewport()->installEventFilter(&grid);   // pointing at cells (SheetGrid::pointWithMouse)
        // The pane never takes the keyboard itself: focus goes to the grid, which handles keys and
        // editing.
        setFocusPolicy(Qt::NoFocus);
        setFocusProxy(&grid);
        setFrameShape(QFrame::NoFrame);
        // Without auto scroll, a drag at a pane's edge does not scroll the pane away from the
        // grid.
        setAutoScroll(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The top pane and the corner show row numbers, the left pane and the corner show column
        // letters; the grid's own headers lie under them.
        verticalHeader()->setVisible(showsRowHeader);
        horizontalHeader()->setVisible(showsColumnHeader);
        // The same sizes, hidden sections and spans as the grid, so the cells line up.
        grid.applySheet(*this);
    }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        // Refused as in the grid.
        if (EditRefused(*this, m_grid.m_model, index, trigger))
            return false;
        // startedEditing puts the caret at the end for F2 and a double click.
        return m_grid.startedEditing(*this, index, trigger, QTableView::edit(index, trigger, event));
    }

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // NoHint to the base, so Qt does not move the current cell; moveAfterEdit acts on the real
        // hint.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_grid.moveAfterEdit(hint);
    }

    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            return QCoreApplication::sendEvent(m_grid.viewport(), event);
        return QTableView::viewportEvent(event);
    }

private:
    SheetGrid& m_grid;
};

// ---- The grid ----

SheetGrid::SheetGrid(QWidget* parent)
    : QTableView(parent)
{
    setModel(&m_model);
    SetUpView(*this, *this);
    // The grid's own viewport is filtered as well as the panes', so clicks on unfrozen cells can
    // point too.
    viewport()->installEventFilter(this);   // pointing at cells (pointWithMouse)
    m_overlay = new SheetOverlay(*this);
    // Index 0 is the row bar beside the row numbers and index 1 the column bar above the letters;
    // placeOutlineBars relies on that order.
    m_outlineBars = {new OutlineBar(*this, false), new OutlineBar(*this, true)};
    // The bars follow the rows and columns as they scroll and change size.
    for (const auto& [bar, header, scrollBar] : {std::tuple{m_outlineBars[0], verticalHeader(), verticalScrollBar()},
                                                 std::tuple{m_outlineBars[1], horizontalHeader(), horizontalScrollBar()}}) {
        connect(scrollBar, &QScrollBar::valueChanged, bar, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::sectionResized, bar, qOverload<>(&QWidget::update));
    }
    connect(&m_model, &SheetModel::cellEdited, this, &SheetGrid::cellEdited);
    connect(&CellClipboard::instance(), &CellClipboard::cutChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // currentRow() and currentColumn() are -1 without a current cell; that case is kept as A1.
        m_selectionBeforeReset = {selectedRange(), std::max(currentRow(), 0), std::max(currentColumn(), 0)};
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &SheetGrid::onSheetReset);
    // Only the new rows get their sizes, in the grid and in each pane that exists.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        applyRows(*this, first, last);
        for (FrozenPane* pane : m_panes) {
            if (pane)
                applyRows(*pane, first, last);
        }
    });
    connect(&m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        applyColumns(*this, first, last);
        for (FrozenPane* pane : m_panes) {
            if (pane)
                applyColumns(*pane, first, last);
        }
    });
    // Sizes dragged with the mouse are kept in the workbook when the button is released; a
    // double click on a section's edge fits it to its content.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this, header](int section, int, int size) {
            // Recorded only between a press and a release on this header, so sizes set in code,
            // such as by applyRows, are not written back.
            if (m_draggedHeader == header)
                m_draggedSize = DraggedSize{header == horizontalHeader(), section, size};
        });
        connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this, header](int section) {
            // A double click fits just the section whose edge was clicked.
            fitToContent(header == horizontalHeader(), section, section);
        });
    }
    // More rows and columns when a scroll bar reaches its end; queued, as the scroll bars
    // change while the view lays itself out.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        // Both signals matter: a bar already at its end when the range changes has to grow the
        // model too.
        connect(bar, &QScrollBar::valueChanged, this, &SheetGrid::growToFill, Qt::QueuedConnection);
        connect(bar, &QScrollBar::rangeChanged, this, &SheetGrid::growToFill, Qt::QueuedConnection);
    }
}

// Deleted here, explicitly, before the widgets' children go.
SheetGrid::~SheetGrid()
{
    // The panes share the model, which goes before the widgets' children do.
    for (FrozenPane* pane : m_panes)
        delete pane;
}

void SheetGrid::setWorkbook(Workbook* workbook)
{
    // Drops every connection from the old workbook to this grid before the new one is connected.
    if (m_model.workbook())
        m_model.workbook()->disconnect(this);
    m_model.setWorkbook(workbook);
    connect(workbook, &Workbook::markupChanged, this, [this] {
        m_overlay->markupChanged();
        viewport()->update();   // conditional formats change how cells look
    });
    // Rows and columns inserted or deleted, sizes and hidden ones reset the model; the
    // selection stays where it was.
    connect(workbook, &Workbook::structureChanged, this, &SheetGrid::restoreSelection);
    // The signal carries a sheet index; only a change to the shown sheet restores the selection.
    connect(workbook, &Workbook::layoutChanged, this, [this](int changed) {
        if (changed == sheet())
            restoreSelection();
    });
    // Marks change in cells the edit did not change.
    connect(workbook, &Workbook::staleResultsChanged, this, [this] {
        viewport()->update();
        for (FrozenPane* pane : m_panes) {
            if (pane)
                pane->viewport()->update();
        }
    });
    connect(workbook, &Workbook::mergesChanged, this, [this](int changed) {
        if (changed != sheet())
            return;
        applySpans(*this);
        for (FrozenPane* pane : m_panes) {
            if (pane)
                applySpans(*pane);
        }
    });
}

void SheetGrid::restoreSelection()
{
    // The selection saved by the modelAboutToBeReset handler.
    const auto [range, row, column] = m_selectionBeforeReset;
    selectRange(range, row, column);
}

void SheetGrid::selectRange(const CellRange& range, int row, int column)
{
    // The model grows to hold the range first; an index past its extent would be invalid.
    m_model.ensureExtent(range.lastRow + 1, range.lastColumn + 1);
    // The current cell first, which clears the selection to that one cell, then the range is added
    // with Select.
    setCurrentCell(row, column);
    selectionModel()->select(QItemSelection(m_model.index(range.firstRow, range.firstColumn),
                                            m_model.index(range.lastRow, range.lastColumn)),
                             QItemSelectionModel::Select);
}

bool SheetGrid::eventFilter(QObject* object, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove) {
        // A viewport's parent is its view, so this serves the grid and every pane.
        const auto* view = qobject_cast<QTableView*>(object->parent());
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click used to point at a cell is consumed, so the selection does not move to it.
        if (view && object == view->viewport() && pointWithMouse(view->indexAt(mouse->position().toPoint()), *mouse))
            return true;
    }
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        if (object != header->viewport())
            continue;
        // A press starts following a drag on this header and forgets any size from an earlier one.
        if (event->type() == QEvent::MouseButtonPress) {
            m_draggedHeader = header;
            m_draggedSize.reset();
        } else if (event->type() == QEvent::MouseButtonRelease && m_draggedHeader == header) {
            m_draggedHeader = nullptr;
            // After the header has handled the release.
            QMetaObject::invokeMethod(this, &SheetGrid::keepDraggedSize, Qt::QueuedConnection);
        }
    }
    return QTableView::eventFilter(object, event);
}

void SheetGrid::keepDraggedSize()
{
    // Taking the size clears it, so one drag is written once.
    const std::optional<DraggedSize> dragged = std::exchange(m_draggedSize, std::nullopt);
    Workbook* book = workbook();
    if (!dragged || !book || !m_model.currentSheet().isWorksheet())
        return;
    const auto [columns, section, pixels] = *dragged;
    if (columns)
        book->setColumnWidths(sheet(), section, section, ColumnWidthCharacters(pixels, m_model.digitWidth()));
    else
        book->setRowHeights(sheet(), section, section, m_model.rowHeightPoints(pixels));
}

void SheetGrid::fitToContent(bool columns, int first, int last)
{
    Workbook* book = workbook();
    if (!book || !m_model.currentSheet().isWorksheet() || first > last)
        return;
    // Beyond the used cells nothing shows: those keep their size.
    const CellRange used = m_model.currentSheet().usedRange();
    // Stops at the end of the used cells but never before `first`. Fitting columns 3 to 100 with
    // data up to column 10 fits 3 to 10; with data only up to column 1, max(3, 1) leaves just
    // column 3.
    last = std::min(last, std::max(first, columns ? used.lastColumn : used.lastRow));
    // The macro makes the whole fit one undo step.
    book->undoStack()->beginMacro(columns ? tr("AutoFit Column Width") : tr("AutoFit Row Height"));
    for (int section = first; section <= last; ++section) {
        if (columns)
            book->setColumnWidths(sheet(), section, section, m_model.fittingColumnWidth(section));
        else
            book->setRowHeights(sheet(), section, section, m_model.fittingRowHeight(section));
    }
    book->undoStack()->endMacro();
}

void SheetGrid::setZoom(int percent)
{
    m_model.setZoom(percent);
    // Puts back the selection saved at the model's last reset.
    restoreSelection();
}

void SheetGrid::showSheet(int sheet)
{
    m_model.setSheet(sheet);
}

void SheetGrid::setCurrentCell(int row, int column)
{
    // Grows the model to hold the cell before its index is taken.
    m_model.ensureExtent(row + 1, column + 1);
    placeCurrent(m_model.index(row, column));
}

void SheetGrid::placeCurrent(const QModelIndex& index)
{
    // Through the view, which keeps the cell as the one that Shift extends the selection
    // from; selectionCommand() makes it the only one selected.
    const QScopedValueRollback placing(m_placingCurrent, true);
    setCurrentIndex(index);
}

void SheetGrid::setCellInput(int row, int column, const QString& input)
{
    m_model.setCellInputs({{row, column, input}});
}

void SheetGrid::onSheetReset()
{
    // Panes are rebuilt on each reset; deleting one also drops its scroll bar connections.
    for (FrozenPane*& pane : m_panes) {
        delete pane;
        pane = nullptr;
    }
    // The grid first; each new pane applies the sheet itself in its constructor.
    applySheet(*this);
    m_frozenRows = m_model.currentSheet().frozenRows();
    m_frozenColumns = m_model.currentSheet().frozenColumns();
    // The top pane shows the row numbers, the left one the column letters and the corner both.
    if (m_frozenRows > 0)
        m_panes[TopRows] = new FrozenPane(*this, true, false);
    if (m_frozenColumns > 0)
        m_panes[LeftColumns] = new FrozenPane(*this, false, true);
    if (m_frozenRows > 0 && m_frozenColumns > 0)
        m_panes[Corner] = new FrozenPane(*this, true, true);
    if (m_panes[TopRows]) {
        // The top pane scrolls across with the grid and the left pane scrolls down with it;
        // neither follows the grid along its frozen direction.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged,
                m_panes[TopRows]->horizontalScrollBar(), &QScrollBar::setValue);
    }
    if (m_panes[LeftColumns]) {
        connect(verticalScrollBar(), &QScrollBar::valueChanged,
                m_panes[LeftColumns]->verticalScrollBar(), &QScrollBar::setValue);
    }
    for (OutlineBar* bar : m_outlineBars)
        bar->refresh();
    // Lays out the bars and panes before the panes are shown.
    updateGeometries();
    for (FrozenPane* pane : m_panes) {
        if (pane)
            pane->show();
    }
    // A reset starts at A1; restoreSelection, run after structure and layout changes, moves it
    // back.
    setCurrentCell(0, 0);
}

void SheetGrid::applySheet(QTableView& view) const
{
    const Sheet& sheet = m_model.currentSheet();
    // A reset keeps the sections a header had hidden.
    for (QHeaderView* header : {view.horizontalHeader(), view.verticalHeader()}) {
        // The condition is checked on each pass, so the loop ends as soon as nothing is hidden.
        for (int section = 0; header->hiddenSectionCount() > 0 && section < header->count(); ++section)
            header->setSectionHidden(section, false);
    }
    // Default sizes first, so applyRows and applyColumns set only the sections that differ from
    // them.
    view.verticalHeader()->setDefaultSectionSize(m_model.rowHeightPixels(sheet.defaultRowHeight()));
    view.horizontalHeader()->setDefaultSectionSize(ColumnWidthPixels(sheet.defaultColumnWidth(), m_model.digitWidth()));
    applyRows(view, 0, m_model.rowCount() - 1);
    applyColumns(view, 0, m_model.columnCount() - 1);
    applySpans(view);
}

void SheetGrid::applySpans(QTableView& view) const
{
    // Every span is cleared and set again, since merges may have been removed.
    view.clearSpans();
    for (const CellRange& merge : m_model.currentSheet().mergedRanges()) {
        view.setSpan(merge.firstRow, merge.firstColumn, merge.lastRow - merge.firstRow + 1,
                     merge.lastColumn - merge.firstColumn + 1);
    }
}

void SheetGrid::applyRows(QTableView& view, int first, int last) const
{
    // Only rows that differ from the default: a header recounts its positions on each
    // change.
    const Sheet& sheet = m_model.currentSheet();
    const auto& rows = sheet.rows();
    // lower_bound needs the sheet's rows sorted by index; it skips the rows before `first`.
    auto it = std::lower_bound(rows.begin(), rows.end(), first, [](const Row& r, int i) { return r.index < i; });
    for (; it != rows.end() && it->index <= last; ++it) {
        // A hidden row keeps no height; a negative height, or the default one, is left at the
        // header's default.
        if (it->hidden)
            view.setRowHidden(it->index, true);
        else if (it->height >= 0 && it->height != sheet.defaultRowHeight())
            view.setRowHeight(it->index, m_model.rowHeightPixels(it->height));
    }
}

void SheetGrid::applyColumns(QTableView& view, int first, int last) const
{
    const Sheet& sheet = m_model.currentSheet();
    for (const ColumnSpan& span : sheet.columns()) {
        const bool sized = span.width >= 0 && span.width != sheet.defaultColumnWidth();
        // Each span's columns are clipped to [first, last].
        for (int column = std::max(span.first, first); column <= std::min(span.last, last); ++column) {
            if (span.hidden)
                view.setColumnHidden(column, true);
            else if (sized)
                view.setColumnWidth(column, ColumnWidthPixels(span.width, m_model.digitWidth()));
        }
    }
}

void SheetGrid::growToFill()
{
    const auto page = [](const QScrollBar* bar, int viewportSize, int sectionSize) {
        // Grows only when the bar is at its end: a viewport of 400 pixels with rows of 20 adds 400
        // / 20 + 1 = 21 rows. The max with 1 keeps a zero default size from dividing by zero.
        return bar->value() < bar->maximum() ? 0 : viewportSize / std::max(1, sectionSize) + 1;
    };
    const int rows = page(verticalScrollBar(), viewport()->height(), verticalHeader()->defaultSectionSize());
    const int columns = page(horizontalScrollBar(), viewport()->width(), horizontalHeader()->defaultSectionSize());
    if (rows || columns)
        m_model.ensureExtent(m_model.rowCount() + rows, m_model.columnCount() + columns);
}

void SheetGrid::layoutFrozenPanes()
{
    const QRect cells = viewport()->geometry();
    const int rowHeaderWidth = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int columnHeaderHeight = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    // The position of the first unfrozen row is the height of the frozen rows above it, and
    // likewise across.
    const int frozenHeight = verticalHeader()->sectionPosition(m_frozenRows);
    const int frozenWidth = horizontalHeader()->sectionPosition(m_frozenColumns);
    // geometry[i] is for m_panes[i]: a strip across the top with the row numbers, a strip down the
    // left with the column letters, and the corner with both.
    const QRect geometry[] = {
        {cells.left() - rowHeaderWidth, cells.top(), rowHeaderWidth + cells.width(), frozenHeight},
        {cells.left(), cells.top() - columnHeaderHeight, frozenWidth, columnHeaderHeight + cells.height()},
        {cells.left() - rowHeaderWidth, cells.top() - columnHeaderHeight, rowHeaderWidth + frozenWidth,
         columnHeaderHeight + frozenHeight},
    };
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (!m_panes[i])
            continue;
        // The panes' headers take the grid's header sizes, so their cells line up with the grid's.
        m_panes[i]->verticalHeader()->setFixedWidth(rowHeaderWidth);
        m_panes[i]->horizontalHeader()->setFixedHeight(columnHeaderHeight);
        m_panes[i]->setGeometry(geometry[i]);
    }
}

void SheetGrid::updateGeometries()
{
    // Making room for the outline bars lays the grid out again, which changes nothing then.
    if (m_placingOutlineBars)
        return;
    {
        const QScopedValueRollback placing(m_placingOutlineBars, true);
        QTableView::updateGeometries();
        // Inside the guard, since changing the viewport margins lays the table out again.
        placeOutlineBars();
    }
    layoutFrozenPanes();
}

void SheetGrid::placeOutlineBars()
{
    // QTableView lays itself out in its constructor, before the bars are made.
    if (!m_outlineBars[0])
        return;   // the table lays itself out while it is made
    OutlineBar& rowBar = *m_outlineBars[0];
    OutlineBar& columnBar = *m_outlineBars[1];
    const int across = rowBar.breadth(), down = columnBar.breadth();
    rowBar.setVisible(across > 0);
    columnBar.setVisible(down > 0);
    if (across == 0 && down == 0)
        return;
    // The table has just made room for its headers; the bars go beyond them.
    const int headerWidth = viewportMargins().left(), headerHeight = viewportMargins().top();
    setViewportMargins(headerWidth + across, headerHeight + down, 0, 0);
    const QRect cells = viewport()->geometry();
    verticalHeader()->setGeometry(cells.left() - headerWidth, cells.top(), headerWidth, cells.height());
    horizontalHeader()->setGeometry(cells.left(), cells.top() - headerHeight, cells.width(), headerHeight);
    // The table's corner button is its direct child button; it is moved with the headers.
    if (auto* corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->setGeometry(cells.left() - headerWidth, cells.top() - headerHeight, headerWidth, headerHeight);
    rowBar.setHeaderSize(headerHeight);
    // The row bar spans the column header's height as well, and is told that height so it can
    // leave it clear.
    rowBar.setGeometry(cells.left() - headerWidth - across, cells.top() - headerHeight, across,
                       headerHeight + cells.height());
    columnBar.setHeaderSize(headerWidth);
    columnBar.setGeometry(cells.left() - headerWidth, cells.top() - headerHeight - down, headerWidth + cells.width(),
                          down);
}

void SheetGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    layoutFrozenPanes();
}

FrozenPane* SheetGrid::paneShowing(const QModelIndex& index) const
{
    // A cell in both a frozen row and a frozen column is shown by the corner pane.
    const bool frozenRow = index.row() < m_frozenRows;
    const bool frozenColumn = index.column() < m_frozenColumns;
    return frozenRow && frozenColumn ? m_panes[Corner]
           : frozenRow               ? m_panes[TopRows]
           : frozenColumn            ? m_panes[LeftColumns]
                                     : nullptr;
}

void SheetGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Without frozen parts the view scrolls as usual.
    if (m_frozenRows == 0 && m_frozenColumns == 0) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (!index.isValid())
        return;
    // Frozen rows and columns are always in view; the others are kept clear of them.
    const QRect cell = visualRect(index);
    // Scrolls back by as much as a cell lies under the frozen part, or forward by as much as it
    // overruns the viewport, but never so far that its start goes under the frozen part. With 60
    // frozen pixels, a cell at 50 scrolls back 10; a cell at 500 to 530 in a 520-pixel viewport
    // scrolls forward min(10, 440) = 10.
    const auto scroll = [](QScrollBar* bar, int start, int end, int frozenEnd, int size) {
        if (start < frozenEnd)
            bar->setValue(bar->value() - (frozenEnd - start));
        else if (end > size)
            bar->setValue(bar->value() + std::min(end - size, start - frozenEnd));
    };
    if (index.row() >= m_frozenRows) {
        scroll(verticalScrollBar(), cell.top(), cell.bottom() + 1,
               verticalHeader()->sectionPosition(m_frozenRows), viewport()->height());
    }
    if (index.column() >= m_frozenColumns) {
        scroll(horizontalScrollBar(), cell.left(), cell.right() + 1,
               horizontalHeader()->sectionPosition(m_frozenColumns), viewport()->width());
    }
}

// ---- Editing ----

bool SheetGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Checked before choosing the pane, so a locked frozen cell is refused as well.
    if (EditRefused(*this, m_model, index, trigger))
        return false;
    // A frozen cell is edited in the pane that shows it.
    if (FrozenPane* pane = paneShowing(index))
        return pane->edit(index, trigger, event);
    return startedEditing(*this, index, trigger, QTableView::edit(index, trigger, event));
}

// Editing the content (F2, a double click) starts with the caret at its end; typing
// replaces it (Qt selects the editor's text, the typed key replaces it).
bool SheetGrid::startedEditing(QAbstractItemView& view, const QModelIndex& index, EditTrigger trigger, bool started)
{
    if (!started)
        return false;
    // Typing started the edit: only then do the arrows point at cells (editorKeyPressed).
    m_editingTyped = trigger == AnyKeyPressed;
    // A new edit forgets the reference pointed at in an earlier one.
    m_pointed.reset();
    if (!m_editingTyped) {
        // end(false) moves the caret to the end without selecting the text Qt selected.
        if (auto* line = qobject_cast<QLineEdit*>(view.indexWidget(index)))
            line->end(false);
    }
    return true;
}

QLineEdit* SheetGrid::cellEditor() const
{
    const QModelIndex current = currentIndex();
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(current)))
        return editor;
    for (const FrozenPane* pane : m_panes) {
        if (auto* editor = pane ? qobject_cast<QLineEdit*>(pane->indexWidget(current)) : nullptr)
            return editor;
    }
    return nullptr;
}

void SheetGrid::commitEdit()
{
    if (QLineEdit* editor = cellEditor()) {
        // Through the delegate of the view that opened it: the grid or a frozen pane.
        auto* view = static_cast<QAbstractItemView*>(editor->parentWidget()->parentWidget());
        static_cast<CellDelegate*>(view->itemDelegate())->commit(*editor);
    }
}

void SheetGrid::takeKeyboard()
{
    if (QLineEdit* editor = cellEditor())
        editor->setFocus();
    else
        setFocus();
}

bool SheetGrid::editorKeyPressed(QLineEdit& editor, const QKeyEvent& key, const std::function<void()>& commit)
{
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    // Enter commits and moves down, Shift+Enter up, whatever the editor holds.
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        commit();
        moveCurrent(shift ? MoveUp : MoveDown);
        return true;
    }
    struct Arrow {
        CursorAction move;
        int rowStep;
        int columnStep;
    };
    static const QHash<int, Arrow> kArrows{{Qt::Key_Up, {MoveUp, -1, 0}}, {Qt::Key_Down, {MoveDown, 1, 0}},
                                           {Qt::Key_Left, {MoveLeft, 0, -1}}, {Qt::Key_Right, {MoveRight, 0, 1}}};
    const auto arrow = kArrows.constFind(key.key());
    // Arrows are left to the editor, to move its caret, unless the edit was started by typing and
    // no modifier but Shift or the keypad is held.
    if (arrow == kArrows.cend() || !m_editingTyped || (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        if (!key.text().isEmpty())
            m_pointed.reset();   // what is typed ends the pointing; the next reference is added
        return false;
    }
    // Where no reference may go, an arrow ends the edit and moves, as it does in the grid.
    if (!mayPoint(editor)) {
        commit();
        moveCurrent(arrow->move);
        return true;
    }
    // From the cell pointed at last, or else from the cell edited.
    const bool goingOn = pointedAtCaret(editor);
    // Kept inside the sheet's limits, so pointing stops at its edges.
    const int row = std::clamp((goingOn ? m_pointed->row : currentRow()) + arrow->rowStep, 0, MaxRows - 1);
    const int column = std::clamp((goingOn ? m_pointed->column : currentColumn()) + arrow->columnStep, 0, MaxColumns - 1);
    // Shift extends a range from the anchor only while the last reference is still at the caret.
    const bool extend = shift && goingOn;
    point(editor, extend ? m_pointed->anchorRow : row, extend ? m_pointed->anchorColumn : column, row, column);
    return true;
}

bool SheetGrid::keepsEditing(QLineEdit& editor)
{
    // Only a formula keeps editing, and only when the grid itself took the focus.
    if (!editor.text().startsWith(u'=') || QApplication::focusWidget() != this)
        return false;
    // The click goes on to pointWithMouse, which gives the editor the keyboard again; a
    // click elsewhere in the grid (a scroll bar) leaves the editor to get it back here,
    // unless it has been closed meanwhile.
    QTimer::singleShot(0, this, [this, editor = QPointer(&editor)] {
        if (editor && editor == cellEditor())
            editor->setFocus();
    });
    return true;
}

bool SheetGrid::pointWithMouse(const QModelIndex& index, const QMouseEvent& event)
{
    QLineEdit* editor = cellEditor();
    // Only a formula can point, and only with the left button held.
    if (!editor || !editor->text().startsWith(u'=') || !(event.buttons() & Qt::LeftButton))
        return false;
    if (event.type() == QEvent::MouseMove) {
        // A drag from a cell pointed at makes a range.
        if (index.isValid() && pointedAtCaret(*editor))
            point(*editor, m_pointed->anchorRow, m_pointed->anchorColumn, index.row(), index.column());
    } else if (index.isValid() && mayPoint(*editor)) {
        point(*editor, index.row(), index.column(), index.row(), index.column());
    }
    // Consumed in both cases, so the click neither moves the selection nor keeps focus in the
    // grid.
    editor->setFocus();
    return true;
}

bool SheetGrid::pointedAtCaret(const QLineEdit& editor) const
{
    // True when nothing has been typed since the last reference was put in.
    return m_pointed && m_pointed->start + m_pointed->length == editor.cursorPosition();
}

bool SheetGrid::mayPoint(const QLineEdit& editor) const
{
    return pointedAtCaret(editor) || TakesReference(editor.text(), editor.cursorPosition());
}

void SheetGrid::point(QLineEdit& editor, int anchorRow, int anchorColumn, int row, int column)
{
    // The range is ordered whichever way it was pointed: anchor row 4, column 1 to row 1, column 0
    // gives rows 1 to 4 and columns 0 to 1.
    const QString reference = RangeReference({std::min(anchorRow, row), std::min(anchorColumn, column),
                                              std::max(anchorRow, row), std::max(anchorColumn, column)});
    // Pointing again replaces the last reference: after "=SUM(" with the caret at 5, a reference
    // goes in at 5, and the next arrow selects from 5 to the caret and types over it.
    const qsizetype start = pointedAtCaret(editor) ? m_pointed->start : editor.cursorPosition();
    editor.setSelection(start, editor.cursorPosition() - start);
    editor.insert(reference);
    m_pointed = PointedReference{start, reference.size(), anchorRow, anchorColumn, row, column};
}

void SheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // As in FrozenPane: Qt gets NoHint and moveAfterEdit moves.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    moveAfterEdit(hint);
}

void SheetGrid::moveAfterEdit(QAbstractItemDelegate::EndEditHint hint)
{
    switch (hint) {
    // Tab and Shift+Tab move across; the other hints leave the current cell where it is.
    case QAbstractItemDelegate::EditNextItem: moveCurrent(MoveRight); break;     // Tab
    case QAbstractItemDelegate::EditPreviousItem: moveCurrent(MoveLeft); break;  // Shift+Tab
    default: break;
    }
}

void SheetGrid::moveCurrent(CursorAction action)
{
    // Without modifiers, so Ctrl held from a key that ended an edit does not jump to the data's
    // edge.
    const QModelIndex next = moveCursor(action, Qt::NoModifier);
    if (next.isValid())
        placeCurrent(next);
}

QModelIndex SheetGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return QTableView::moveCursor(action, modifiers);
    // Moving down or right from the last row or column offers more of them.
    const auto offer = [this](std::pair<int, int> cell) {
        m_model.ensureExtent(cell.first + 2, cell.second + 2);
        return m_model.index(cell.first, cell.second);
    };
    const Sheet& sheet = m_model.currentSheet();
    const int row = current.row(), column = current.column();
    if (modifiers & Qt::ControlModifier) {
        switch (action) {
        // Ctrl with an arrow goes to the edge of the data, found by DataEdge.
        case MoveUp: return offer(DataEdge(sheet, row, column, -1, 0));
        case MoveDown: return offer(DataEdge(sheet, row, column, 1, 0));
        case MoveLeft: return offer(DataEdge(sheet, row, column, 0, -1));
        case MoveRight: return offer(DataEdge(sheet, row, column, 0, 1));
        case MoveEnd: {
            const CellRange used = sheet.usedRange();
            // Ctrl+End goes to the last used cell, or to A1 on an empty sheet.
            return offer(used.isEmpty() ? std::pair{0, 0} : std::pair{used.lastRow, used.lastColumn});
        }
        default: break;
        }
    }
    // Only grows the model around the current cell; the base class then makes the move.
    offer({row, column});
    return QTableView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags SheetGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Placing the current cell selects it alone.
    if (m_placingCurrent)
        return QItemSelectionModel::ClearAndSelect;
    // Ctrl with a key that moves goes to the edge of the data (moveCursor) and selects the
    // cell reached, Shift extending the selection to it, as without Ctrl.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        static const QList<int> kMoves{Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End};
        if (key->modifiers() & Qt::ControlModifier && kMoves.contains(key->key()))
            return key->modifiers() & Qt::ShiftModifier ? QItemSelectionModel::SelectCurrent
                                                        : QItemSelectionModel::ClearAndSelect;
    }
    return QTableView::selectionCommand(index, event);
}

void SheetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The panes draw the current cell's frame too, and they are not repainted by the grid.
    for (FrozenPane* pane : m_panes) {
        if (pane)
            pane->viewport()->update();
    }
    emit currentCellChanged(current.row(), current.column());
}

void SheetGrid::keyPressEvent(QKeyEvent* event)
{
    // Without a workbook there is nothing to copy, paste or undo.
    if (!workbook()) {
        QTableView::keyPressEvent(event);
        return;
    }
    QUndoStack& undo = *workbook()->undoStack();
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
               || (control && event->key() == Qt::Key_Y)) {
        const bool undoing = event->matches(QKeySequence::Undo);
        if (undoing ? undo.canUndo() : undo.canRedo()) {
            undoing ? undo.undo() : undo.redo();
            // Reported only when something was undone or redone.
            emit cellEdited();
        }
    } else if (event->key() == Qt::Key_Escape && shownCut()) {
        CellClipboard::instance().cancelCut();
    } else if (event->key() == Qt::Key_Delete) {
        clearSelectedCells();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Without an editor, Enter, Tab and Shift+Tab move as they do after an edit.
        moveCurrent(event->modifiers() & Qt::ShiftModifier ? MoveUp : MoveDown);
    } else if (event->key() == Qt::Key_Tab) {
        moveCurrent(MoveRight);
    } else if (event->key() == Qt::Key_Backtab) {
        moveCurrent(MoveLeft);
    } else {
        QTableView::keyPressEvent(event);
    }
}

// ---- Selection and clipboard ----

CellRange SheetGrid::selectedRange() const
{
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        // Without a selection, the current cell alone, or an empty range when there is none.
        return currentIndex().isValid() ? CellRange{currentRow(), currentColumn(), currentRow(), currentColumn()}
                                        : CellRange{};
    }
    // The bounding box of all parts: B2 and D5 selected apart give B2:D5.
    CellRange range{MaxRows, MaxColumns, -1, -1};
    for (const QItemSelectionRange& part : selection) {
        range.firstRow = std::min(range.firstRow, part.top());
        range.firstColumn = std::min(range.firstColumn, part.left());
        range.lastRow = std::max(range.lastRow, part.bottom());
        range.lastColumn = std::max(range.lastColumn, part.right());
    }
    return range;
}

void SheetGrid::copy()
{
    putOnClipboard(false);
}

void SheetGrid::cut()
{
    putOnClipboard(true);
}

void SheetGrid::putOnClipboard(bool cut)
{
    const CellRange range = selectedRange();
    if (range.isEmpty() || !workbook())
        return;
    try {
        // A cut has to be able to clear its cells, so protection is checked over the range widened
        // to whole merges.
        if (cut)
            workbook()->checkUnprotected(sheet(), WithWholeMerges(m_model.currentSheet(), range));
        CellClipboard::instance().copy(*workbook(), sheet(), range, cut);
    } catch (const SpreadsheetError& error) {
        // Errors go out through the model's editRefused signal.
        emit m_model.editRefused(error.message());
    }
}

std::optional<CellRange> SheetGrid::shownCut() const
{
    const std::optional<CellClipboard::Cut> cut = CellClipboard::instance().cut();
    // A cut is shown only on the sheet of the workbook it was taken from.
    if (!cut || cut->workbook != workbook() || cut->sheet != sheet())
        return std::nullopt;
    return cut->range;
}

void SheetGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const std::optional<CellRange> cut = shownCut();
    if (!cut)
        return;
    // A dashed frame on a white one, seen on any fill.
    const int left = columnViewportPosition(cut->firstColumn), top = rowViewportPosition(cut->firstRow);
    // From the first cell's top-left pixel to the last cell's bottom-right one.
    const QRect frame(QPoint(left, top), QPoint(columnViewportPosition(cut->lastColumn) + columnWidth(cut->lastColumn) - 1,
                                                rowViewportPosition(cut->lastRow) + rowHeight(cut->lastRow) - 1));
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::white, 2));
    // The same rect twice, so the gaps of the dashes show white.
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    painter.setPen(QPen(palette().color(QPalette::Text), 2, Qt::DashLine));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
}

void SheetGrid::paste(PasteKind kind)
{
    const CellRange selection = selectedRange();
    if (selection.isEmpty() || !workbook() || !m_model.currentSheet().isWorksheet())
        return;
    CellClipboard& clipboard = CellClipboard::instance();
    // Kept while the paste's edits end the cut and let the clipboard's cells go.
    const std::shared_ptr<const CopiedCells> copied = clipboard.cells();
    // Without cells of our own on the clipboard, another program's data is pasted.
    if (!copied) {
        pasteFromOtherPrograms(selection, kind);
        return;
    }
    try {
        const std::optional<CellClipboard::Cut> cut = clipboard.cut();
        CellRange pasted;
        // A whole cut within this workbook moves its cells; the pasted range has the copied size
        // from the selection's first cell.
        if (cut && cut->workbook == workbook() && kind == PasteKind::All) {
            workbook()->moveCells(cut->sheet, cut->range, sheet(), selection.firstRow, selection.firstColumn);
            pasted = {selection.firstRow, selection.firstColumn, selection.firstRow + copied->rows() - 1,
                      selection.firstColumn + copied->columns() - 1};
        } else {
            // Anything else is pasted as copies, and PasteCells gives the range filled.
            pasted = PasteCells(*workbook(), sheet(), selection, *copied, kind);
        }
        // A cut is pasted once.
        if (cut)
            clipboard.cancelCut();
        selectRange(pasted, pasted.firstRow, pasted.firstColumn);
        emit cellEdited();
    } catch (const SpreadsheetError& error) {
        emit m_model.editRefused(error.message());
    }
}

void SheetGrid::pasteFromOtherPrograms(const CellRange& selection, PasteKind kind)
{
    // Other programs' formatted cells come as an HTML table, with the text beside it.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Other programs' data has no formatting of ours to paste alone.
    if (!data || kind == PasteKind::Formatting)
        return;
    if (kind == PasteKind::All && data->hasHtml()) {
        // The HTML table when it can be read, else the tab-separated text.
        if (const std::optional<std::vector<HtmlCell>> cells = ReadHtmlTable(data->html())) {
            pasteHtmlCells(selection.firstRow, selection.firstColumn, *cells);
            return;
        }
    }
    std::vector<CellInput> inputs;
    const std::vector<QStringList> rows = FromTabSeparated(data->text());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            inputs.push_back({selection.firstRow + int(r), selection.firstColumn + int(c), rows[r][c]});
    }
    m_model.setCellInputs(inputs);
}

void SheetGrid::pasteHtmlCells(int row, int column, const std::vector<HtmlCell>& cells)
{
    Workbook& book = *workbook();
    if (cells.empty() || !m_model.currentSheet().isWorksheet())
        return;
    CellRange target{row, column, row, column};
    for (const HtmlCell& cell : cells) {
        // The target reaches the far edge of each cell with its spans; a cell at row 1, column 2
        // spanning 2 rows and 3 columns reaches 2 rows and 4 columns past the start.
        target.lastRow = std::max(target.lastRow, row + cell.row + cell.rowSpan - 1);
        target.lastColumn = std::max(target.lastColumn, column + cell.column + cell.columnSpan - 1);
    }
    // Clamped to the sheet, so a large table is cut off at its edges.
    target.lastRow = std::min(target.lastRow, MaxRows - 1);
    target.lastColumn = std::min(target.lastColumn, MaxColumns - 1);
    // The table replaces every cell it covers: cells under its merges are emptied.
    const int width = target.lastColumn - target.firstColumn + 1;
    // One text per target cell, row by row from the table's top-left; cells the table does not
    // fill stay empty.
    std::vector<QString> texts(std::size_t(width) * std::size_t(target.lastRow - target.firstRow + 1));
    for (const HtmlCell& cell : cells) {
        // Cells outside the clamped target are dropped.
        if (target.contains(row + cell.row, column + cell.column))
            texts[std::size_t(cell.row) * std::size_t(width) + std::size_t(cell.column)] = cell.text;
    }
    std::vector<CellInput> inputs;
    for (int r = target.firstRow; r <= target.lastRow; ++r) {
        for (int c = target.firstColumn; c <= target.lastColumn; ++c) {
            // One locked cell cancels the whole paste before anything is changed, and no message
            // is given.
            if (!m_model.mayEdit(r, c))
                return;
            inputs.push_back({r, c, texts[std::size_t(r - row) * std::size_t(width) + std::size_t(c - column)]});
        }
    }
    try {
        AsOneStep(book, tr("Paste"), [&] {
            // Old merges in the target go first, so they neither hide nor block the new cells and
            // merges.
            book.unmergeCells(sheet(), target);
            book.setCellInputs(sheet(), inputs, tr("Paste"));
            for (const HtmlCell& cell : cells) {
                const CellRange place{row + cell.row, column + cell.column, row + cell.row + cell.rowSpan - 1,
                                      column + cell.column + cell.columnSpan - 1};
                if (!target.contains(place.firstRow, place.firstColumn))
                    continue;
                // The look goes on the cell's top-left only; its merge shows that cell.
                book.changeFormat(sheet(), {place.firstRow, place.firstColumn, place.firstRow, place.firstColumn},
                                  tr("Paste"), [&cell](FormatParts& parts, const RangeEdges&) { ApplyHtmlLook(cell, parts); });
                if (place.lastRow > place.firstRow || place.lastColumn > place.firstColumn) {
                    // A spanning cell is merged, clipped to the target.
                    book.mergeCells(sheet(), {place.firstRow, place.firstColumn, std::min(place.lastRow, target.lastRow),
                                              std::min(place.lastColumn, target.lastColumn)});
                }
            }
        });
        emit cellEdited();
    } catch (const SpreadsheetError& error) {
        // Nothing of a paste that failed stays.
        emit m_model.editRefused(error.message());
    }
}

void SheetGrid::clearSelectedCells()
{
    // Only the cells that exist: a selection may hold whole rows and columns.
    std::vector<CellInput> inputs;
    // Sorted by index, as the lower_bound below needs.
    const auto& rows = m_model.currentSheet().rows();
    for (const QItemSelectionRange& part : selectionModel()->selection()) {
        auto row = std::lower_bound(rows.begin(), rows.end(), part.top(), [](const Row& r, int i) { return r.index < i; });
        for (; row != rows.end() && row->index <= part.bottom(); ++row) {
            for (const Cell& cell : row->cells) {
                if (cell.column >= part.left() && cell.column <= part.right())
                    inputs.push_back({row->index, cell.column, {}});
            }
        }
    }
    m_model.setCellInputs(inputs);
}

} // namespace spreadsheet
