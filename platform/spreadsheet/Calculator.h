#pragma once

#include "platform/spreadsheet/Workbook.h"

#include <QObject>

#include <memory>
#include <optional>

namespace spreadsheet {

// Recalculates a workbook's formulas with the ixion formula engine. Attached to a
// workbook, it follows every edit (setCellInput, setCell, undo, redo): the edited
// cells and every formula that depends on them, directly or through other cells and
// sheets, get new cached values through Workbook::setCachedValue.
//
// A loaded workbook shows the values its file cached. Its formulas without a value (as
// libraries write them) are calculated on load, or all its formulas when the file asks
// for that because its values may be stale (as those libraries and our saves of stale
// results do), from a copy of just them and the cells they read. The engine's copy of
// the whole workbook, which follows edits, is built on the first edit, so opening a
// workbook with its values costs nothing here.
//
// A formula the engine cannot evaluate keeps its cached value: a function ixion 0.17
// lacks or must not run (AVERAGE counts empty and text cells, MMULT's result grows with
// the product of its ranges, WAIT sleeps), arguments it does not take, syntax it does not
// read (array constants, error literals, "%", table and external references, ranges
// across sheets), a defined name. Cells that depend on it go on with that cached value.
// Its value is stale once a cell it reads changes, or when the load calculates it: the
// workbook marks it (Workbook::hasStaleResult), and the formulas calculated from a stale
// value, until they are calculated again from values that are not. Undo and redo bring
// the marks back with the values; a workbook saved with stale results asks readers to
// recalculate it on load.
// Genuine spreadsheet errors (#DIV/0!, #VALUE!, #NAME?, #NULL!, #NUM! for results that
// are no finite number, and errors read from other cells) become the formula's value.
//
// Ranges cost what their used cells cost. ixion 0.17 reads a range that a function adds
// up as a matrix of the range's whole size, and fails on whole rows and columns ("1:1"
// hangs it, and it cannot unregister a formula holding one), so the engine holds them
// written out ("A:A" as A1:A1048576), and each formula is evaluated from a copy in which
// - a range given directly to SUM or COUNTA becomes the used (non-empty) cells in it:
//   rectangles listed so that SUM meets their cells in the order of the range's cells,
//   row by row, and so stops at the same first error;
// - a range given directly to SUBTOTAL becomes the smallest rectangle around its used
//   cells (ixion takes no more than one range there);
// - any other range is read whole; a formula whose ranges read whole hold more than
//   65 536 cells together cannot be evaluated.
// A range without used cells becomes its first cell. Empty cells add nothing to SUM,
// COUNTA and SUBTOTAL (ixion implements SUBTOTAL's sum, 109, only), so their answers are
// those of the whole ranges, and functions that count empty cells or positions in a
// range (COUNTBLANK, ROWS, INDEX, MATCH, ...) never see a reduced one. The copy is made
// each time the formula is evaluated, from the cells used then, while the engine tracks
// dependencies on the ranges as written: an edit anywhere in a range recalculates the
// formula with the range's new used cells, an edit outside it does not.
//
// Circular references: the formulas a recalculation touches are ordered so that each
// is evaluated after the cells it reads, with Tarjan's strongly connected components of
// a graph that grows with the formulas and their references (times a logarithm), not
// with the cells their ranges hold (ReadGraph in Calculator.cpp). A formula that reads
// its own value, directly or through other cells, ranges and sheets, is part of a
// circular reference: such cells get the value 0 (what spreadsheet programs save for
// them), which their dependents calculate from. Formulas the engine cannot evaluate take
// no part: like constants, they keep their values. An edit that makes or keeps a
// circular reference is reported once with circularReference when it ends: an edit is
// a step of the workbook's undo stack (a command or a macro of them, or its undo or
// redo), which may recalculate several times.
class Calculator final : public QObject {
    Q_OBJECT

public:
    // Follows the workbook's edits until either is destroyed; the workbook is the parent.
    explicit Calculator(Workbook* workbook);
    ~Calculator() override;

    // Whether it evaluates calls of the function `name` ("SUM", any case).
    static bool Evaluates(const QString& name);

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
