#pragma once

#include "spreadsheet/view/CellClipboard.h"
#include "spreadsheet/view/SheetModel.h"

#include <QTableView>

#include <array>
#include <functional>
#include <optional>
#include <tuple>

class QLineEdit;

namespace spreadsheet {

struct HtmlCell;
class CellDelegate;
class FrozenPane;
class OutlineBar;
class SheetOverlay;

// The grid of one sheet of a workbook: the cells with their styles, number formats and
// merges, column widths and row heights from the sheet, frozen panes, per-pixel
// scrolling, in-place editing and selection, copy, cut and paste (see CellClipboard.h),
// the outline bars of grouped rows and columns.
//
// Keys: typing starts editing with the typed text, F2 (or a double click) edits the
// cell's content; in the editor Enter commits and moves down, Tab right (Shift: up and
// left), Escape cancels, and once editing was started by typing the arrow keys commit and
// move too. Outside it Enter and Tab move the same way, Ctrl with an arrow goes to the
// edge of the data (Ctrl+Home to A1, Ctrl+End to the last row and column with data;
// Shift extends the selection), Delete clears the selected cells, Ctrl+C/X/V copy, cut
// and paste, Escape cancels a cut, Ctrl+Z undoes and Ctrl+Y (or Ctrl+Shift+Z) redoes.
// Every change is an undoable step of the workbook.
//
// Pointing: while a formula is typed in a cell, a click on a cell (a drag: on a range) or,
// once editing was started by typing, an arrow key (with Shift: a range) puts the cell's
// reference into the formula where one may go (TakesReference), the next one replacing it;
// a click never commits a formula being typed.
class SheetGrid final : public QTableView {
    Q_OBJECT

public:
    explicit SheetGrid(QWidget* parent = nullptr);
    ~SheetGrid() override;

    // The workbook shown (not owned), from its active sheet.
    void setWorkbook(Workbook* workbook);
    Workbook* workbook() const { return m_model.workbook(); }
    void showSheet(int sheet);
    int sheet() const { return m_model.sheet(); }
    SheetModel& sheetModel() { return m_model; }
    // The pictures and comments over the cells.
    SheetOverlay* overlay() const { return m_overlay; }

    // The active cell (0-based); setting it also selects it.
    int currentRow() const { return currentIndex().row(); }
    int currentColumn() const { return currentIndex().column(); }
    void setCurrentCell(int row, int column);
    // Selects `range` with the cell (row, column) current.
    void selectRange(const CellRange& range, int row, int column);
    // Sets a cell of the shown sheet from what the user typed (emits cellEdited()).
    void setCellInput(int row, int column, const QString& input);

    // The rectangle around the selection; the current cell when nothing is selected.
    CellRange selectedRange() const;

    // The editor open on the current cell, in the grid or a frozen pane; null when none is.
    QLineEdit* cellEditor() const;
    // Gives the keyboard to the grid, or to the current cell's editor while one is open.
    void takeKeyboard();
    // Commits the edit open on the current cell, if one is, which stays the current cell.
    void commitEdit();

    // Copying puts the selected cells on the clipboard (CellClipboard); cutting also marks
    // them with a dashed frame until they are pasted, the cut is cancelled (Escape) or
    // another copy replaces it. Pasting the program's own cells pastes them as PasteCells
    // does over the selection, or moves the cells cut from this workbook to the selection's
    // top-left (Workbook::moveCells); either is one undoable step, and the pasted cells are
    // selected. Other programs' cells are set from the current one on from the HTML's first
    // table when there is one (values, looks and merges, as one undoable step), from the
    // text otherwise (also for their values alone); their formatting alone pastes nothing.
    // A paste over locked cells of a protected sheet is refused (SheetModel::editRefused).
    void copy();
    void cut();
    void paste(PasteKind kind = PasteKind::All);
    void clearSelectedCells();

    // Sizes the columns (`columns`) or rows first..last to fit what they show, as one
    // undoable step; those that show nothing get the default size.
    void fitToContent(bool columns, int first, int last);

    // The zoom in percent (10-400), of this view only.
    void setZoom(int percent);
    int zoom() const { return m_model.zoom(); }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // The user changed cells in place (not a load, not a calculation).
    void cellEdited();
    void currentCellChanged(int row, int column);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    friend class CellDelegate;
    friend class FrozenPane;

    // The sheet's sizes, hidden rows and columns, merges and grid lines, on a view of it
    // (the grid and its frozen panes); the rows and columns from `first` on.
    void applyRows(QTableView& view, int first, int last) const;
    void applyColumns(QTableView& view, int first, int last) const;
    void applySheet(QTableView& view) const;
    void applySpans(QTableView& view) const;
    void onSheetReset();
    void restoreSelection();
    void keepDraggedSize();
    void growToFill();
    void moveAfterEdit(QAbstractItemDelegate::EndEditHint hint);
    void moveCurrent(CursorAction action);
    // Makes `index` the current cell and the only one selected, from which Shift then
    // extends the selection.
    void placeCurrent(const QModelIndex& index);

    // In-place editing, with the cell delegate: `started` tells whether `view` (the grid
    // or a frozen pane) opened an editor on `index`; returns it.
    bool startedEditing(QAbstractItemView& view, const QModelIndex& index, EditTrigger trigger, bool started);
    // A key pressed in the cell's editor that the grid handles rather than the editor
    // (true): Enter, and the arrows once editing was started by typing. `commit` commits
    // the edit and closes the editor.
    bool editorKeyPressed(QLineEdit& editor, const QKeyEvent& key, const std::function<void()>& commit);
    // Whether the editor, losing the keyboard, stays open: a formula being typed when the
    // grid is clicked, which then points at the cell clicked.
    bool keepsEditing(QLineEdit& editor);
    // A mouse press, drag or double click on the cell `index` of a view while a formula is
    // typed; whether it was taken for pointing (no other handling then).
    bool pointWithMouse(const QModelIndex& index, const QMouseEvent& event);
    // Whether the reference the user pointed at last ends at the editor's caret, so that
    // pointing again replaces it.
    bool pointedAtCaret(const QLineEdit& editor) const;
    // Whether pointing now puts a reference into the editor's formula: in place of the one
    // pointed at last, or at the caret where a reference may go.
    bool mayPoint(const QLineEdit& editor) const;
    // Puts the reference to the cells from (anchorRow, anchorColumn) to (row, column) at the
    // editor's caret, in place of the one pointed at last.
    void point(QLineEdit& editor, int anchorRow, int anchorColumn, int row, int column);
    void layoutFrozenPanes();
    void putOnClipboard(bool cut);
    // The cells cut from the sheet shown, which the dashed frame marks.
    std::optional<CellRange> shownCut() const;
    // Pastes what other programs put on the clipboard.
    void pasteFromOtherPrograms(const CellRange& selection, PasteKind kind);
    // Sets the cells of an HTML table from (row, column) on, as one undoable step; nothing
    // when a cell it covers is protected.
    void pasteHtmlCells(int row, int column, const std::vector<HtmlCell>& cells);
    // Makes room left of the row headers and above the column headers for the outline
    // bars of a sheet with groups.
    void placeOutlineBars();
    FrozenPane* paneShowing(const QModelIndex& index) const;

    SheetModel m_model;
    SheetOverlay* m_overlay;
    // Whether the open editor was opened by typing, so that the arrow keys commit the edit
    // or point at cells rather than move the editor's caret.
    bool m_editingTyped = false;
    // The reference that pointing put into the formula being typed: where it is in the
    // editor's text, the cell Shift (or a drag) extends it from, and the cell it reaches.
    struct PointedReference {
        qsizetype start = 0;
        qsizetype length = 0;
        int anchorRow = 0;
        int anchorColumn = 0;
        int row = 0;
        int column = 0;
    };
    std::optional<PointedReference> m_pointed;
    // Set while placeCurrent() places the current cell.
    bool m_placingCurrent = false;
    // The panes over the grid's top rows and left columns that do not scroll: the rows,
    // the columns and the corner where they meet (null when nothing is frozen).
    enum Pane { TopRows, LeftColumns, Corner };
    std::array<FrozenPane*, 3> m_panes{};
    int m_frozenRows = 0;
    int m_frozenColumns = 0;
    // The selection and the current cell as the model's last reset found them.
    std::tuple<CellRange, int, int> m_selectionBeforeReset;
    // The header whose section edge the mouse is dragging, and the size it gave.
    QHeaderView* m_draggedHeader = nullptr;
    struct DraggedSize {
        bool columns;
        int section;
        int pixels;
    };
    std::optional<DraggedSize> m_draggedSize;
    // The outline bars of the rows and of the columns, and whether the grid is being laid
    // out with them.
    std::array<OutlineBar*, 2> m_outlineBars{};
    bool m_placingOutlineBars = false;
};

} // namespace spreadsheet
