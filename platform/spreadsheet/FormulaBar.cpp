/*
 * A bar pairing a label that names the current cell with a line edit that holds the cell's input,
 * bound to one SheetGrid at a time through setGrid. It refreshes when the grid's current cell
 * changes, when a model change covers that cell, and when the model resets. Return writes the
 * edit's text through the grid's setCellInput; Escape throws the text away by reloading the cell.
 * Without a grid or a current cell, both parts are empty and the edit is read-only.
 */
#include "platform/spreadsheet/FormulaBar.h"

#include "platform/spreadsheet/SheetGrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace spreadsheet {

FormulaBar::FormulaBar(QWidget* parent)
    : QWidget(parent), m_reference(new QLabel(this)), m_edit(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Wide enough for the longest reference, the last column on the last row, so the label does
    // not resize as the selection moves.
    m_reference->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("XFD1048576")));
    m_reference->setAlignment(Qt::AlignCenter);
    m_reference->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_reference);
    layout->addWidget(m_edit, 1);
    // The filter catches Escape before the line edit handles it.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &FormulaBar::commit);
    showCurrentCell();
}

void FormulaBar::setGrid(SheetGrid* grid)
{
    // Drops the old grid's and old model's connections, so their signals stop refreshing this bar.
    if (m_grid) {
        disconnect(m_grid, nullptr, this, nullptr);
        disconnect(&m_grid->sheetModel(), nullptr, this, nullptr);
    }
    m_grid = grid;
    if (grid) {
        connect(grid, &SheetGrid::currentCellChanged, this, &FormulaBar::showCurrentCell);
        connect(grid, &QObject::destroyed, this, &FormulaBar::showCurrentCell, Qt::QueuedConnection);
        const SheetModel& model = grid->sheetModel();
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    // Refreshes only when the changed block holds the current cell. For example, a
                    // change to rows 2–4 of column 0 refreshes when the current cell is row 3,
                    // column 0.
                    const QModelIndex current = m_grid->currentIndex();
                    if (current.row() >= topLeft.row() && current.row() <= bottomRight.row()
                        && current.column() >= topLeft.column() && current.column() <= bottomRight.column())
                        showCurrentCell();
                });
        connect(&model, &QAbstractItemModel::modelReset, this, &FormulaBar::showCurrentCell);
    }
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

void FormulaBar::showCurrentCell()
{
    const bool bound = m_grid && m_grid->currentIndex().isValid();
    m_edit->setReadOnly(!bound);
    if (!bound) {
        m_reference->clear();
        m_edit->clear();
        return;
    }
    const int row = m_grid->currentRow(), column = m_grid->currentColumn();
    m_reference->setText(CellReference(row, column));
    m_edit->setText(m_grid->workbook()->cellInput(m_grid->sheet(), row, column));
    // Puts the cursor at the start, so a long input shows its beginning.
    m_edit->setCursorPosition(0);
}

void FormulaBar::commit()
{
    if (!m_grid || !m_grid->currentIndex().isValid())
        return;
    // After the write, reloading shows the input as the workbook now holds it, and focus returns
    // to the grid.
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
        // Consumed, so the line edit never sees Escape.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace spreadsheet
