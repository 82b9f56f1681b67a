#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace spreadsheet {

class SheetGrid;

// The active cell's reference and content above a grid. Bound to a grid, it shows what
// the active cell holds (its formula, or its value as typed) and edits it: Enter commits
// (as an undoable edit of the grid's workbook), Escape brings the cell's content back.
// Unbound, it shows nothing and takes no input. When the active cell's result was not
// recalculated (Workbook::hasStaleResult), a notice beside the content says so, and names
// the functions of the formula that are not calculated here.
class FormulaBar final : public QWidget {
    Q_OBJECT

public:
    explicit FormulaBar(QWidget* parent = nullptr);

    // The grid to follow and edit; nullptr unbinds.
    void setGrid(SheetGrid* grid);
    SheetGrid* grid() const { return m_grid; }

    // The box with the active cell's reference, left of the content; shown unless hidden.
    void setNameBoxVisible(bool visible);

    // What the bar shows: the active cell's reference ("B3") and its content.
    QString cellReference() const;
    QString text() const;
    // The notice about the active cell's result; empty when there is none.
    QString notice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrentCell();
    void showNotice();
    void commit();

    QPointer<SheetGrid> m_grid;
    QLabel* m_reference;
    QLineEdit* m_edit;
    QLabel* m_notice;
};

} // namespace spreadsheet
