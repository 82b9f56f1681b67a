/*
 * Shows and edits the active cell of a bound SheetGrid with three children laid out in a row: a
 * reference label, a line edit and a notice label. setGrid connects the grid's current-cell
 * change, the model's data changes and resets, and the workbook's stale-result signal; each of
 * these ends in showCurrentCell or showNotice, which read the grid again each time instead of
 * keeping state. Enter calls commit, which writes through the grid and reloads the bar. Escape,
 * caught by the event filter, reloads the cell and drops what was typed. showCurrentCell calls
 * showNotice, so the notice follows every refresh.
 */
#include "spreadsheet/view/FormulaBar.h"

#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/view/SheetGrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace spreadsheet {

FormulaBar::FormulaBar(QWidget* parent)
    : QWidget(parent), m_reference(new QLabel(this)), m_edit(new QLineEdit(this)), m_notice(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box is made wide enough for a long reference text, so it keeps its width as the active
    // cell moves.
    m_reference->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("XFD1048576")));
    m_reference->setAlignment(Qt::AlignCenter);
    m_reference->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_reference);
    layout->addWidget(m_edit, 1);
    m_notice->setObjectName(QStringLiteral("StaleResultNotice"));
    m_notice->setStyleSheet(QStringLiteral("color: #1F6FE0;"));   // the colour of the grid's stale mark
    m_notice->hide();
    layout->addWidget(m_notice);
    // The filter sees Escape before the line edit handles it.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &FormulaBar::commit);
    showCurrentCell();
}

void FormulaBar::setGrid(SheetGrid* grid)
{
    // m_grid is a QPointer: if the old grid was destroyed it reads null, and there is nothing to
    // disconnect.
    if (m_grid) {
        disconnect(m_grid, nullptr, this, nullptr);
        disconnect(&m_grid->sheetModel(), nullptr, this, nullptr);
        disconnect(m_grid->workbook(), nullptr, this, nullptr);
    }
    m_grid = grid;
    if (grid) {
        connect(grid, &SheetGrid::currentCellChanged, this, &FormulaBar::showCurrentCell);
        // Queued, the slot runs after the grid is gone, when the QPointer reads null, so the bar
        // clears itself to the unbound state.
        connect(grid, &QObject::destroyed, this, &FormulaBar::showCurrentCell, Qt::QueuedConnection);
        const SheetModel& model = grid->sheetModel();
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    const QModelIndex current = m_grid->currentIndex();
                    if (current.row() >= topLeft.row() && current.row() <= bottomRight.row()
                        && current.column() >= topLeft.column() && current.column() <= bottomRight.column())
                        showCurrentCell();
                });
        connect(&model, &QAbstractItemModel::modelReset, this, &FormulaBar::showCurrentCell);
        connect(grid->workbook(), &Workbook::staleResultsChanged, this, &FormulaBar::showNotice);
    }
    // Shows the new grid's active cell at once, or clears the bar when unbinding.
    showCurrentCell();
}

void FormulaBar::setNameBoxVisible(bool visible)
{
    m_reference->setVisible(visible);
}

QString FormulaBar::cellReference() const
{
    return m_reference->text();
}

QString FormulaBar::text() const
{
    return m_edit->text();
}

QString FormulaBar::notice() const
{
    // A hidden notice reads as empty, even though its last text remains in the label.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void FormulaBar::showNotice()
{
    // A notice is shown only while bound to a valid cell that the workbook flags as holding a
    // stale result.
    const bool stale = m_grid && m_grid->currentIndex().isValid()
                       && m_grid->workbook()->hasStaleResult(m_grid->sheet(), m_grid->currentRow(), m_grid->currentColumn());
    m_notice->setVisible(stale);
    if (!stale)
        return;
    const QStringList unknown =
        Calculator::UnknownFunctions(m_grid->workbook()->formula(m_grid->sheet(), m_grid->currentRow(), m_grid->currentColumn()));
    // The count goes to tr so translations can choose the singular or plural form; the function
    // names are joined with commas.
    m_notice->setText(unknown.isEmpty() ? tr("Not recalculated")
                                        : tr("Not recalculated: %1 is not calculated here", nullptr, int(unknown.size()))
                                              .arg(unknown.join(QStringLiteral(", "))));
    m_notice->setToolTip(unknown.isEmpty() ? tr("The result was not recalculated: it is the one saved in the file, or "
                                                "it was calculated from such a result.")
                                           : tr("The result was not recalculated: it is the one saved in the file."));
}

void FormulaBar::showCurrentCell()
{
    const bool bound = m_grid && m_grid->currentIndex().isValid();
    // Read-only while unbound, so nothing can be typed that has nowhere to go.
    m_edit->setReadOnly(!bound);
    showNotice();
    if (!bound) {
        m_reference->clear();
        m_edit->clear();
        return;
    }
    const int row = m_grid->currentRow(), column = m_grid->currentColumn();
    m_reference->setText(CellReference(row, column));
    m_edit->setText(m_grid->workbook()->cellInput(m_grid->sheet(), row, column));
    // With the cursor at 0, a long formula shows its beginning.
    m_edit->setCursorPosition(0);
}

void FormulaBar::commit()
{
    if (!m_grid || !m_grid->currentIndex().isValid())
        return;
    // Reloading afterwards shows the input as the workbook kept it; focus then goes back to the
    // grid.
    m_grid->setCellInput(m_grid->currentRow(), m_grid->currentColumn(), m_edit->text());
    showCurrentCell();
    m_grid->setFocus();
}

bool FormulaBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        showCurrentCell();
        if (m_grid)
            m_grid->setFocus();
        // Returning true consumes Escape, so the line edit does not also act on it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace spreadsheet
