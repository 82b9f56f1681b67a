#pragma once

#include "platform/spreadsheet/Workbook.h"

#include <QObject>

#include <memory>

namespace spreadsheet {

// Recalculates a workbook's formulas with the ixion formula engine. Attached to a
// workbook, it follows every edit (setCellInput, setCell, undo, redo): the edited
// cells and every formula that depends on them, directly or through other cells and
// sheets, get new cached values through Workbook::setCachedValue.
//
// A loaded workbook shows the values its file cached; nothing is recalculated until an
// edit, and the engine's copy of the workbook is built on that first edit, so opening a
// workbook costs nothing here.
//
// A formula the engine cannot evaluate keeps its cached value: a function ixion lacks or
// has not implemented, syntax it does not read (array constants, error literals, "%",
// table and external references), a defined name, a circular reference. Cells that
// depend on it go on with that cached value. Genuine spreadsheet errors (#DIV/0!,
// #VALUE!, #NAME?, #NULL!, #NUM! for results that are no finite number, and errors
// read from other cells) become the formula's value.
class Calculator final : public QObject {
    Q_OBJECT

public:
    // Follows the workbook's edits until either is destroyed; the workbook is the parent.
    explicit Calculator(Workbook* workbook);
    ~Calculator() override;

private:
    class Engine;

    void recalculate(int sheet, const CellRange& range);

    Workbook& m_workbook;
    std::unique_ptr<Engine> m_engine;   // null until the first edit after a load
    bool m_writingResults = false;      // our own setCachedValue calls are no edits
};

} // namespace spreadsheet
