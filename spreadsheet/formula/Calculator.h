#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QObject>

#include <memory>
#include <optional>

namespace spreadsheet {

// Recalculates a workbook's formulas with our own evaluator (formula/Evaluator.h).
// Attached to a workbook, it follows every edit (setCellInput, setCell, undo, redo): the
// edited cells and every formula that depends on them, directly or through other cells,
// names and sheets, get new cached values through Workbook::setCachedValue, and so do
// the volatile formulas (NOW, TODAY, RAND, OFFSET, INDIRECT, ...) and what depends on
// them, at every recalculation.
//
// A loaded workbook shows the values its file cached. Its formulas without a value (as
// libraries write them) are calculated on load, or all its formulas when the file asks
// for that because its values may be stale (as those libraries and our saves of stale
// results do). The index of who reads which cells, which follows edits, is built on the
// first edit, so opening a workbook with its values costs nothing here.
//
// An array formula is evaluated in its first cell over all its cells, each of which
// shows its element of the result (see Evaluator::evaluateArray) and counts as a formula
// cell that reads the first.
//
// A formula we cannot evaluate keeps its cached value: one that calls a function we do
// not know (UnknownFunctions says which), or that we cannot read (references into other
// workbooks, structured references to tables), and a data table, which also reads the
// row above it and the column left of it. Cells that depend on it go on with that
// cached value. Its value is stale once a cell it reads changes, or when the load
// calculates it: the workbook marks it (Workbook::hasStaleResult), and the formulas
// calculated from a stale value, until they are calculated again from values that are
// not. Undo and redo bring the marks back with the values; a workbook saved with stale
// results asks readers to recalculate it on load.
//
// Circular references: the formulas a recalculation touches are ordered so that each
// is evaluated after the cells it reads, with Tarjan's strongly connected components of
// a graph that grows with the formulas and their references (times a logarithm), not
// with the cells their ranges hold (ReadGraph in Calculator.cpp). What INDIRECT and
// OFFSET read is learnt as they are evaluated, and the cells are ordered again when it
// changes the order. A formula that reads its own value, directly or through other
// cells, ranges, names, sheets, INDIRECT and OFFSET, is part of a circular reference: such
// cells get the value 0 (what spreadsheet programs save for them), which their dependents
// calculate from. An edit that makes or keeps a circular
// reference is reported once with circularReference when it ends: an edit is a step of
// the workbook's undo stack (a command or a macro of them, or its undo or redo), which
// may recalculate several times.
class Calculator final : public QObject {
    Q_OBJECT

public:
    // Follows the workbook's edits until either is destroyed; the workbook is the parent.
    explicit Calculator(Workbook* workbook);
    ~Calculator() override;

    // Whether it evaluates calls of the function `name` ("SUM", any case).
    static bool Evaluates(const QString& name);
    // The functions the formula calls that we do not evaluate ("FOO" of "=FOO(A1)+1"),
    // upper case; empty also for a formula we cannot read at all.
    static QStringList UnknownFunctions(const QString& formula);

signals:
    // The edit that has just ended made or kept formulas reading their own values.
    // `cell` names one of them as a formula would, e.g. "Sheet1!A1" or
    // "'Other Sheet'!B2": an edited cell when one is part of a circle, else the first by
    // sheet, row and column.
    void circularReference(const QString& cell);

private:
    class Engine;

    void recalculate(int sheet, const CellRange& range);
    // Calculates what a loaded file leaves to calculate: its formulas without a value, or
    // all of them when it asks for that.
    void calculateOnLoad();
    void reportCircularReference();

    Workbook& m_workbook;
    std::unique_ptr<Engine> m_engine;   // null until the first edit after a load
    bool m_writingResults = false;      // our own setCachedValue calls are no edits
    std::optional<QString> m_circularReference;   // found by the edit going on
};

} // namespace spreadsheet
