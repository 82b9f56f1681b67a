/*
 * Shows one sheet of a workbook as a Qt table: SheetGrid owns a SheetModel and draws every cell
 * through CellDelegate, straight from the workbook's formats. Frozen rows, columns and their
 * corner are FrozenPane views laid over the grid. They share its model and selection model, get
 * their sizes from applySheet, and follow its scroll bars. onSheetReset rebuilds the panes after
 * each model reset. Edits made by typing, pasting or clearing go through
 * SheetModel::setCellInputs, and every closed editor ends in moveAfterEdit, so Enter and Tab move
 * the current cell the same way in the grid and in every pane. Clipboard text is tab-separated,
 * with spreadsheet-style quoting.
 */
#include "platform/spreadsheet/SheetGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUndoStack>

#include <algorithm>

namespace spreadsheet {

namespace {

// ---- Painting a cell ----

QBrush FillBrush(const Fill& fill)
{
    // A solid fill paints only its foreground colour, black if that is unset; the background
    // colour is not used.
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
    // An unknown pattern name falls through to NoBrush, so the caller paints only the background
    // under it.
    for (const auto& [name, style] : Patterns) {
        if (fill.pattern == name)
            return QBrush(fill.foreground.isValid() ? fill.foreground : QColor(Qt::black), style);
    }
    return Qt::NoBrush;
}

// A border line's pen; a style it does not know is drawn thin.
QPen BorderPen(const BorderLine& line)
{
    // The table scan keeps the last match and starts from the thin solid look; "double" is drawn
    // as one solid line three pixels wide.
    struct Look { QStringView name; int width; Qt::PenStyle style; };
    static const Look Looks[] = {
        {u"medium", 2, Qt::SolidLine},        {u"thick", 3, Qt::SolidLine},
        {u"double", 3, Qt::SolidLine},        {u"dashed", 1, Qt::DashLine},
        {u"mediumDashed", 2, Qt::DashLine},   {u"dotted", 1, Qt::DotLine},
        {u"hair", 1, Qt::DotLine},            {u"dashDot", 1, Qt::DashDotLine},
        {u"mediumDashDot", 2, Qt::DashDotLine}, {u"slantDashDot", 2, Qt::DashDotLine},
        {u"dashDotDot", 1, Qt::DashDotDotLine}, {u"mediumDashDotDot", 2, Qt::DashDotDotLine},
    };
    Look look{u"thin", 1, Qt::SolidLine};
    for (const Look& known : Looks) {
        if (line.style == known.name)
            look = known;
    }
    // Flat caps keep a line from reaching past the cell's corners and into the neighbouring cell.
    QPen pen(line.color.isValid() ? line.color : QColor(Qt::black), look.width, look.style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Empty-styled sides are skipped; each diagonal is drawn only if its direction flag is set, and
// both directions share one line style.
void DrawBorders(QPainter& painter, const Border& border, const QRect& rect)
{
    const auto draw = [&](const BorderLine& line, QPoint from, QPoint to) {
        if (line.style.isEmpty())
            return;
        const QPen pen = BorderPen(line);
        painter.setPen(pen);
        // Wide lines grow into the cell, so that neighbouring cells do not paint over them.
        const int inset = (pen.width() - 1) / 2;
        // A horizontal line moves only vertically and a vertical one only horizontally: the top or
        // left side moves in by the inset, the bottom or right side moves back by it. For example,
        // a thick pen (width 3, inset 1) draws the top line one pixel lower and the right line one
        // pixel further left.
        const QPoint shift(from.y() == to.y() ? 0 : (from.x() == rect.left() ? inset : -inset),
                           from.x() == to.x() ? 0 : (from.y() == rect.top() ? inset : -inset));
        painter.drawLine(from + shift, to + shift);
    };
    draw(border.top, rect.topLeft(), rect.topRight());
    draw(border.bottom, rect.bottomLeft(), rect.bottomRight());
    draw(border.left, rect.topLeft(), rect.bottomLeft());
    draw(border.right, rect.topRight(), rect.bottomRight());
    if (border.diagonalDown)
        draw(border.diagonal, rect.topLeft(), rect.bottomRight());
    if (border.diagonalUp)
        draw(border.diagonal, rect.bottomLeft(), rect.topRight());
}

// The mark of a formula whose result was not recalculated: a blue triangle in the cell's
// top left corner (comments are marked in the top right one, in red).
const QColor StaleMarkColor(0x1F, 0x6F, 0xE0);

void DrawStaleMark(QPainter& painter, const QRect& rect)
{
    // The triangle is at most six pixels but never larger than the cell, so tiny rows or columns
    // are not painted past.
    const int size = std::min({6, rect.width(), rect.height()});
    const QPoint corner = rect.topLeft();
    painter.setPen(Qt::NoPen);
    painter.setBrush(StaleMarkColor);
    painter.drawPolygon(QPolygon({corner, corner + QPoint(size, 0), corner + QPoint(0, size)}));
}

// Maps the cell's horizontal and vertical alignment to Qt flags; General alignment depends on the
// cell's value type.
Qt::Alignment TextAlignment(const Alignment& alignment, CellType type)
{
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
    // Any other horizontal value, Left included, aligns left.
    default: horizontal = Qt::AlignLeft; break;
    }
    switch (alignment.vertical) {
    case Alignment::Vertical::Top:
    case Alignment::Vertical::Justify: return horizontal | Qt::AlignTop;
    case Alignment::Vertical::Center:
    case Alignment::Vertical::Distributed: return horizontal | Qt::AlignVCenter;
    case Alignment::Vertical::Bottom: break;
    }
    // Bottom, and any vertical value not listed, aligns to the bottom.
    return horizontal | Qt::AlignBottom;
}

// Indexing that cannot go out of range: a bad index, including a negative style index cast to a
// huge size_t, yields a shared default-constructed item.
template <typename T>
const T& At(const std::vector<T>& items, std::size_t index)
{
    static const T none{};
    return index < items.size() ? items[index] : none;
}

// Paints the cells from the workbook itself (one lookup per cell, no QVariant per role)
// and edits them in a line edit whose Enter commits at once.
class CellDelegate final : public QStyledItemDelegate {
public:
    CellDelegate(const SheetModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

    // Paint order matters: fill, text, borders, the stale mark, the translucent selection overlay,
    // and finally the current-cell frame on top. save/restore keeps the pen, brush and font
    // changes from leaking into the next cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Workbook& workbook = *m_model.workbook();
        const int sheet = m_model.sheet(), row = index.row(), column = index.column();
        const CellFormat& format = workbook.cellFormat(sheet, row, column);
        const QRect& rect = option.rect;
        painter->save();

        const Fill& fill = At(workbook.fills(), std::size_t(format.fill));
        // A patterned fill first paints its background colour, then the pattern in the foreground
        // colour over it.
        if (fill.pattern != u"none") {
            if (fill.pattern != u"solid" && fill.background.isValid())
                painter->fillRect(rect, fill.background);
            painter->fillRect(rect, FillBrush(fill));
        }

        if (const Cell* cell = workbook.sheet(sheet).cell(row, column); cell && cell->type != CellType::Empty) {
            const Font& font = At(workbook.fonts(), std::size_t(format.font));
            painter->setFont(m_model.font(format.font));
            painter->setPen(font.color.isValid() ? font.color : option.palette.color(QPalette::Text));
            // Each indent level is three digit widths, applied on the side the text is aligned to.
            // For example, indent 2 with a 7-pixel digit gives 42 pixels from the left, or from
            // the right for right-aligned text.
            const int indent = format.alignment.indent * 3 * m_model.digitWidth();
            const QRect textRect = rect.adjusted(2 + (format.alignment.horizontal == Alignment::Horizontal::Right ? 0 : indent),
                                                 1, -2 - (format.alignment.horizontal == Alignment::Horizontal::Right ? indent : 0), -1);
            // Wrapping is decided here from the cell's own format; the view's word wrap is
            // switched off in SetUpView.
            int flags = int(TextAlignment(format.alignment, cell->type));
            flags |= format.alignment.wrapText ? Qt::TextWordWrap : Qt::TextSingleLine;
            painter->drawText(textRect, flags, workbook.displayText(sheet, row, column));
        }

        DrawBorders(*painter, At(workbook.borders(), std::size_t(format.border)), rect);
        if (workbook.hasStaleResult(sheet, row, column))
            DrawStaleMark(*painter, rect);

        // Alpha 60 tints the selected cells without hiding their fill or text.
        if (option.state & QStyle::State_Selected) {
            QColor highlight = option.palette.color(QPalette::Highlight);
            highlight.setAlpha(60);
            painter->fillRect(rect, highlight);
        }
        // Panes share the grid's selection model, so each view's currentIndex is the same cell and
        // the frame appears in whichever view shows it.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (view && view->currentIndex() == index) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Only cells with a stale result get this tooltip; every other help event goes to the base
        // delegate.
        if (event->type() == QEvent::ToolTip && index.isValid()
            && m_model.workbook()->hasStaleResult(m_model.sheet(), index.row(), index.column())) {
            QToolTip::showText(event->globalPos(), SheetGrid::tr("The result was not recalculated."), view,
                               option.rect);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Qt's delegates commit on Enter from a queued call; commit now, and let the view
        // move on, as Tab does.
        auto* editor = qobject_cast<QWidget*>(object);
        // The SubmitModelCache hint tells SheetGrid::moveAfterEdit to move the current cell down,
        // as Enter does outside the editor.
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    const SheetModel& m_model;
};

// ---- Clipboard text ----

// Rows of tab-separated fields; a field holding a tab, a line break or a quote is quoted
// ("a""b"), as spreadsheets exchange them.
QString ToTabSeparated(const std::vector<QStringList>& rows)
{
    // Every row ends with a line break, the last one included, and a field is quoted only when it
    // must be. For example, the field a"b becomes "a""b".
    QString text;
    for (const QStringList& fields : rows) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QString field = fields[i];
            if (field.contains(u'\t') || field.contains(u'\n') || field.contains(u'"'))
                field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
            if (i > 0)
                text += u'\t';
            text += field;
        }
        text += u'\n';
    }
    return text;
}

// Reads the format written by ToTabSeparated. A quote opens a quoted field only at the start of a
// field; inside one, a doubled quote stands for one quote and a single quote closes it. Carriage
// returns outside quotes are dropped. For example, "a""b"\tc\n gives one row with the fields a"b
// and c.
std::vector<QStringList> FromTabSeparated(const QString& text)
{
    std::vector<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else
                quoted = false;
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == u'\t' || c == u'\n') {
            rows.back() << field;
            field.clear();
            if (c == u'\n')
                rows.emplace_back();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // Text without a final line break still yields its last field. After a final line break, the
    // empty row that it opened is dropped, so a\n gives one row rather than two.
    if (!field.isEmpty() || !rows.back().isEmpty())
        rows.back() << field;
    if (rows.back().isEmpty())
        rows.pop_back();
    return rows;
}

// Editing the content (F2, a double click) starts with the caret at its end; typing
// replaces it (Qt selects the editor's text, the typed key replaces it).
bool StartedEditing(QAbstractItemView& view, const QModelIndex& index, QAbstractItemView::EditTrigger trigger,
                    bool started)
{
    // end(false) moves the caret to the end and clears the selection that Qt puts on the editor's
    // text.
    if (started && trigger != QAbstractItemView::AnyKeyPressed) {
        if (auto* line = qobject_cast<QLineEdit*>(view.indexWidget(index)))
            line->end(false);
    }
    return started;
}

// Shared by the grid and every pane so that they draw, edit and size cells alike.
void SetUpView(QTableView& view, const SheetModel& model)
{
    view.setItemDelegate(new CellDelegate(model, &view));
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                         | QAbstractItemView::AnyKeyPressed);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Per-pixel scrolling makes scroll bar values pixel offsets, which SheetGrid::scrollTo relies
    // on when it shifts them by pixel distances.
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setWordWrap(false);
    // Minimum section size 1 lets very small row heights and column widths from the sheet take
    // effect.
    view.verticalHeader()->setMinimumSectionSize(1);
    view.horizontalHeader()->setMinimumSectionSize(1);
    // Fixed row sections: row heights come only from the sheet, through applyRows.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

} // namespace

// ---- Frozen panes ----

// A view of the grid's frozen rows, columns or corner, laid over the grid: the same
// model, selection and sizes; it scrolls only along its frozen part with the grid, and
// passes wheel turns and focus to the grid.
class FrozenPane final : public QTableView {
public:
    // The pane is a child of the grid, so its geometry is set in grid coordinates by
    // layoutFrozenPanes.
    FrozenPane(SheetGrid& grid, bool showsRowHeader, bool showsColumnHeader)
        : QTableView(&grid), m_grid(grid)
    {
        setModel(&grid.m_model);
        setSelectionModel(grid.selectionModel());
        SetUpView(*this, grid.m_model);
        // The pane never takes focus and redirects focus to the grid, so keys reach
        // SheetGrid::keyPressEvent while the pane's selection stays that of the grid.
        setFocusPolicy(Qt::NoFocus);
        setFocusProxy(&grid);
        setFrameShape(QFrame::NoFrame);
        setAutoScroll(false);
        // The pane has no scroll bars of its own; onSheetReset connects the grid's bars to the
        // pane's hidden ones along the axis that is not frozen.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        verticalHeader()->setVisible(showsRowHeader);
        horizontalHeader()->setVisible(showsColumnHeader);
        grid.applySheet(*this);
    }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        return StartedEditing(*this, index, trigger, QTableView::edit(index, trigger, event));
    }

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // NoHint stops Qt from moving the pane's own cursor; the grid does the move instead, so
        // Enter and Tab behave alike in every view.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_grid.moveAfterEdit(hint);
    }

    bool viewportEvent(QEvent* event) override
    {
        // Wheel turns scroll the grid, and the connected pane bars follow it, so the frozen part
        // and the rest stay aligned.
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
    SetUpView(*this, m_model);
    // A new row or column gets the sheet's sizes in the grid and in every existing pane.
    connect(&m_model, &SheetModel::cellEdited, this, &SheetGrid::cellEdited);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &SheetGrid::onSheetReset);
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
    // More rows and columns when a scroll bar reaches its end; queued, as the scroll bars
    // change while the view lays itself out.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        // growToFill reads the bars' final values once layout has settled; a direct call could add
        // rows from an intermediate range.
        connect(bar, &QScrollBar::valueChanged, this, &SheetGrid::growToFill, Qt::QueuedConnection);
        connect(bar, &QScrollBar::rangeChanged, this, &SheetGrid::growToFill, Qt::QueuedConnection);
    }
}

SheetGrid::~SheetGrid()
{
    // The panes share the model, which goes before the widgets' children do.
    for (FrozenPane* pane : m_panes)
        delete pane;
}

// The workbook must not be null: the model reads its active sheet at once, and the connections
// below need it.
void SheetGrid::setWorkbook(Workbook* workbook)
{
    // Drops this grid's connections to the previous workbook, so its signals no longer update this
    // view.
    if (m_model.workbook())
        m_model.workbook()->disconnect(this);
    m_model.setWorkbook(workbook);
    // Marks change in cells the edit did not change.
    connect(workbook, &Workbook::staleResultsChanged, this, [this] {
        viewport()->update();
        for (FrozenPane* pane : m_panes) {
            if (pane)
                pane->viewport()->update();
        }
    });
    connect(workbook, &Workbook::mergesChanged, this, [this](int changed) {
        // Merges on other sheets do not affect the spans shown.
        if (changed != sheet())
            return;
        applySpans(*this);
        for (FrozenPane* pane : m_panes) {
            if (pane)
                applySpans(*pane);
        }
    });
}

// The model ignores the sheet already shown and any index out of range; otherwise its reset
// reaches onSheetReset.
void SheetGrid::showSheet(int sheet)
{
    m_model.setSheet(sheet);
}

void SheetGrid::setCurrentCell(int row, int column)
{
    // The model may have fewer rows or columns than the target; growing it first makes the index
    // valid.
    m_model.ensureExtent(row + 1, column + 1);
    selectionModel()->setCurrentIndex(m_model.index(row, column), QItemSelectionModel::ClearAndSelect);
}

void SheetGrid::setCellInput(int row, int column, const QString& input)
{
    m_model.setCellInputs({{row, column, input}});
}

void SheetGrid::onSheetReset()
{
    // The frozen counts may differ on the new sheet, so the panes are rebuilt. Deleting them also
    // removes their scroll bar connections.
    for (FrozenPane*& pane : m_panes) {
        delete pane;
        pane = nullptr;
    }
    // The grid's own sizes are applied before the panes are made: layoutFrozenPanes measures the
    // frozen part from the grid's headers.
    applySheet(*this);
    m_frozenRows = m_model.currentSheet().frozenRows();
    m_frozenColumns = m_model.currentSheet().frozenColumns();
    if (m_frozenRows > 0)
        m_panes[TopRows] = new FrozenPane(*this, true, false);
    if (m_frozenColumns > 0)
        m_panes[LeftColumns] = new FrozenPane(*this, false, true);
    if (m_frozenRows > 0 && m_frozenColumns > 0)
        m_panes[Corner] = new FrozenPane(*this, true, true);
    // The top-row pane follows only horizontal scrolling and the left-column pane only vertical
    // scrolling; the corner pane never scrolls.
    if (m_panes[TopRows]) {
        connect(horizontalScrollBar(), &QScrollBar::valueChanged,
                m_panes[TopRows]->horizontalScrollBar(), &QScrollBar::setValue);
    }
    if (m_panes[LeftColumns]) {
        connect(verticalScrollBar(), &QScrollBar::valueChanged,
                m_panes[LeftColumns]->verticalScrollBar(), &QScrollBar::setValue);
    }
    layoutFrozenPanes();
    for (FrozenPane* pane : m_panes) {
        if (pane)
            pane->show();
    }
    setCurrentCell(0, 0);
}

// Puts the current sheet's default sizes, row and column properties, merges and grid-line setting
// onto a view, either the grid or a pane.
void SheetGrid::applySheet(QTableView& view) const
{
    const Sheet& sheet = m_model.currentSheet();
    // Default sizes are set before the per-row and per-column sizes, which override them.
    view.verticalHeader()->setDefaultSectionSize(RowHeightPixels(sheet.defaultRowHeight()));
    view.horizontalHeader()->setDefaultSectionSize(ColumnWidthPixels(sheet.defaultColumnWidth(), m_model.digitWidth()));
    applyRows(view, 0, m_model.rowCount() - 1);
    applyColumns(view, 0, m_model.columnCount() - 1);
    applySpans(view);
    view.setShowGrid(sheet.showGridLines());
}

void SheetGrid::applySpans(QTableView& view) const
{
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
    // The sheet's rows must be sorted by index for this search. A hidden row is only hidden,
    // whatever its height; a negative height counts as unset.
    auto it = std::lower_bound(rows.begin(), rows.end(), first, [](const Row& r, int i) { return r.index < i; });
    for (; it != rows.end() && it->index <= last; ++it) {
        if (it->hidden)
            view.setRowHidden(it->index, true);
        else if (it->height >= 0 && it->height != sheet.defaultRowHeight())
            view.setRowHeight(it->index, RowHeightPixels(it->height));
    }
}

void SheetGrid::applyColumns(QTableView& view, int first, int last) const
{
    const Sheet& sheet = m_model.currentSheet();
    // Each column span is clipped to the inserted range. For example, a span of 3 to 10 with first
    // 5 and last 7 touches columns 5 to 7 only.
    for (const ColumnSpan& span : sheet.columns()) {
        const bool sized = span.width >= 0 && span.width != sheet.defaultColumnWidth();
        for (int column = std::max(span.first, first); column <= std::min(span.last, last); ++column) {
            if (span.hidden)
                view.setColumnHidden(column, true);
            else if (sized)
                view.setColumnWidth(column, ColumnWidthPixels(span.width, m_model.digitWidth()));
        }
    }
}

// Adds a page of rows or columns when a scroll bar is at its maximum, so scrolling appears endless
// up to the sheet's limits.
void SheetGrid::growToFill()
{
    const auto page = [](const QScrollBar* bar, int viewportSize, int sectionSize) {
        // A bar that has not reached its end adds nothing. Otherwise the page is the sections that
        // fit in the viewport plus one. For example, a 600-pixel-high viewport with 20-pixel rows
        // adds 31 rows.
        return bar->value() < bar->maximum() ? 0 : viewportSize / std::max(1, sectionSize) + 1;
    };
    const int rows = page(verticalScrollBar(), viewport()->height(), verticalHeader()->defaultSectionSize());
    const int columns = page(horizontalScrollBar(), viewport()->width(), horizontalHeader()->defaultSectionSize());
    if (rows || columns)
        m_model.ensureExtent(m_model.rowCount() + rows, m_model.columnCount() + columns);
}

void SheetGrid::layoutFrozenPanes()
{
    // The viewport geometry is in grid coordinates, matching the panes' parent. Each pane reaches
    // out over the grid's own headers, so its headers cover theirs.
    const QRect cells = viewport()->geometry();
    const int rowHeaderWidth = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int columnHeaderHeight = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    // sectionPosition ignores scrolling, so the position of the first unfrozen section is the
    // total height or width of the frozen ones.
    const int frozenHeight = verticalHeader()->sectionPosition(m_frozenRows);
    const int frozenWidth = horizontalHeader()->sectionPosition(m_frozenColumns);
    // geometry[i] is the rectangle for the pane in slot i, so the entries must follow the slot
    // order: the top-row strip across the full width, the left-column strip down the full height,
    // and the corner where they meet.
    const QRect geometry[] = {
        {cells.left() - rowHeaderWidth, cells.top(), rowHeaderWidth + cells.width(), frozenHeight},
        {cells.left(), cells.top() - columnHeaderHeight, frozenWidth, columnHeaderHeight + cells.height()},
        {cells.left() - rowHeaderWidth, cells.top() - columnHeaderHeight, rowHeaderWidth + frozenWidth,
         columnHeaderHeight + frozenHeight},
    };
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (!m_panes[i])
            continue;
        // Each pane's header is given the grid's header size, so its sections line up with the
        // grid's.
        m_panes[i]->verticalHeader()->setFixedWidth(rowHeaderWidth);
        m_panes[i]->horizontalHeader()->setFixedHeight(columnHeaderHeight);
        m_panes[i]->setGeometry(geometry[i]);
    }
}

void SheetGrid::updateGeometries()
{
    // Layout changes in the headers or scroll bars move the frozen boundary, so the panes are
    // placed again each time.
    QTableView::updateGeometries();
    layoutFrozenPanes();
}

void SheetGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    layoutFrozenPanes();
}

FrozenPane* SheetGrid::paneShowing(const QModelIndex& index) const
{
    // Returns the pane that draws the index, or null when the cell is not frozen.
    const bool frozenRow = index.row() < m_frozenRows;
    const bool frozenColumn = index.column() < m_frozenColumns;
    return frozenRow && frozenColumn ? m_panes[Corner]
           : frozenRow               ? m_panes[TopRows]
           : frozenColumn            ? m_panes[LeftColumns]
                                     : nullptr;
}

void SheetGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Without frozen panes, Qt's own scrolling is used unchanged.
    if (m_frozenRows == 0 && m_frozenColumns == 0) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (!index.isValid())
        return;
    // Frozen rows and columns are always in view; the others are kept clear of them.
    const QRect cell = visualRect(index);
    // A cell hidden under the frozen part is scrolled back by the overlap. A cell past the far
    // edge is scrolled forward, but never so far that its start would slip under the frozen part.
    // For example, with frozen rows ending at 40 pixels, a cell starting at 30 scrolls the bar
    // back by 10.
    const auto scroll = [](QScrollBar* bar, int start, int end, int frozenEnd, int size) {
        if (start < frozenEnd)
            bar->setValue(bar->value() - (frozenEnd - start));
        else if (end > size)
            bar->setValue(bar->value() + std::min(end - size, start - frozenEnd));
    };
    // Frozen rows and columns are skipped on their frozen axis, since the panes always show them.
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
    // A frozen cell is edited in the pane that shows it.
    if (FrozenPane* pane = paneShowing(index))
        return pane->edit(index, trigger, event);
    return StartedEditing(*this, index, trigger, QTableView::edit(index, trigger, event));
}

// As in FrozenPane::closeEditor, NoHint keeps Qt from moving; moveAfterEdit does the move.
void SheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    moveAfterEdit(hint);
}

// Called by the grid and by every pane when an editor closes; other hints, such as Escape's, leave
// the current cell where it is.
void SheetGrid::moveAfterEdit(QAbstractItemDelegate::EndEditHint hint)
{
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache: moveCurrent(MoveDown); break;  // Enter
    case QAbstractItemDelegate::EditNextItem: moveCurrent(MoveRight); break;     // Tab
    case QAbstractItemDelegate::EditPreviousItem: moveCurrent(MoveLeft); break;  // Shift+Tab
    default: break;
    }
}

void SheetGrid::moveCurrent(CursorAction action)
{
    // Goes through moveCursor, so moving past the last row or column adds more of them first.
    const QModelIndex next = moveCursor(action, Qt::NoModifier);
    if (next.isValid())
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
}

QModelIndex SheetGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Moving down or right from the last row or column offers more of them.
    const QModelIndex current = currentIndex();
    // Keeping one row and one column beyond the current cell lets the base class move into them.
    // For example, with 100 rows and row 99 current, the model grows to 101 rows and MoveDown
    // reaches row 100.
    if (current.isValid())
        m_model.ensureExtent(current.row() + 2, current.column() + 2);
    return QTableView::moveCursor(action, modifiers);
}

void SheetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The current-cell frame is painted by the delegate in whichever view shows the cell, so the
    // panes repaint too.
    for (FrozenPane* pane : m_panes) {
        if (pane)
            pane->viewport()->update();
    }
    // An invalid index sends its row and column as reported by QModelIndex, which for no cell is
    // -1 and -1.
    emit currentCellChanged(current.row(), current.column());
}

void SheetGrid::keyPressEvent(QKeyEvent* event)
{
    // Without a workbook there is no undo stack, so every key goes to the base class.
    if (!workbook()) {
        QTableView::keyPressEvent(event);
        return;
    }
    QUndoStack& undo = *workbook()->undoStack();
    // Ctrl+Y is treated as redo as well, next to the platform's own redo key.
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
               || (control && event->key() == Qt::Key_Y)) {
        // Undo and redo change cells outside setCellInputs, so cellEdited is sent here; nothing
        // happens when the stack has nothing to undo or redo.
        const bool undoing = event->matches(QKeySequence::Undo);
        if (undoing ? undo.canUndo() : undo.canRedo()) {
            undoing ? undo.undo() : undo.redo();
            emit cellEdited();
        }
    } else if (event->key() == Qt::Key_Delete) {
        clearSelectedCells();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // These keys move the current cell without opening an editor; Shift+Enter moves up.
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
    // Returns the bounding box of every selected part. For example, selecting B2 and, with
    // Control, D5 gives B2:D5. With no selection it falls back to the current cell, or to a
    // default CellRange when there is none.
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        return currentIndex().isValid() ? CellRange{currentRow(), currentColumn(), currentRow(), currentColumn()}
                                        : CellRange{};
    }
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
    const CellRange range = selectedRange();
    if (range.isEmpty())
        return;
    std::vector<QStringList> rows;
    // The shown text is copied, not the cell input, so a copied formula pastes back as its
    // displayed result.
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        QStringList& fields = rows.emplace_back();
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            fields << workbook()->displayText(sheet(), row, column);
    }
    QApplication::clipboard()->setText(ToTabSeparated(rows));
}

void SheetGrid::cut()
{
    copy();
    clearSelectedCells();
}

void SheetGrid::paste()
{
    // Pasted fields start at the selection's top-left cell and cover as many cells as the
    // clipboard holds, whatever the size of the selection.
    const CellRange range = selectedRange();
    if (range.isEmpty())
        return;
    std::vector<CellInput> inputs;
    const std::vector<QStringList> rows = FromTabSeparated(QApplication::clipboard()->text());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            inputs.push_back({range.firstRow + int(r), range.firstColumn + int(c), rows[r][c]});
    }
    // setCellInputs drops cells past the sheet's limits and unchanged ones, and groups the rest
    // into one undo step.
    m_model.setCellInputs(inputs);
}

void SheetGrid::clearSelectedCells()
{
    // Only the cells that exist: a selection may hold whole rows and columns.
    std::vector<CellInput> inputs;
    const auto& rows = m_model.currentSheet().rows();
    for (const QItemSelectionRange& part : selectionModel()->selection()) {
        // The sheet's rows must be sorted by index for this search; only the stored cells inside
        // each selected part get an empty input.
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
