#pragma once

#include "spreadsheet/formula/Parser.h"

#include <QHash>

#include <optional>

namespace spreadsheet::formula {

// The cells a reference node names when its formula, written for the cell (formulaRow,
// formulaColumn), is evaluated in the cell (sheet, row, column): relative parts move with
// the cell. None when it is #REF! (a sheet that does not exist, a cell off the sheet).
std::optional<Area> ResolveReference(const Node& node, const Workbook& workbook, int formulaRow, int formulaColumn,
                                     int sheet, int row, int column);

// Evaluates parsed formulas against a workbook: the values its cells hold now (for
// formulas, their cached results). Defined names are parsed once and kept until
// forgetNames.
class Evaluator {
public:
    explicit Evaluator(const Workbook& workbook) : m_workbook(workbook) {}

    // The formula's value in the cell of `context`, as the cell holds it: an array gives
    // its first element, a reference the value of its cell in the formula's row or column,
    // an empty cell 0. Throws NotEvaluable for a formula we cannot evaluate (an unknown
    // function), which then keeps its value; any other failure (no memory for it) is #NUM!.
    // `indirect`, when given, gets the areas that INDIRECT and OFFSET named, which
    // precedents() cannot know.
    CellValue evaluate(const ParsedFormula& formula, const EvaluationContext& context,
                       std::vector<Area>* indirect = nullptr);

    // The values of an array formula over `rows` by `columns` cells from the context's
    // cell (which is its first), row by row: each cell gets its element of the result, a
    // single row of it repeated down, a single column across, a single value everywhere,
    // and #N/A where the result has no element. Throws NotEvaluable as evaluate does.
    std::vector<CellValue> evaluateArray(const ParsedFormula& formula, const EvaluationContext& context, int rows,
                                         int columns, std::vector<Area>* indirect = nullptr);

    // The cells the formula reads in the cell (sheet, row, column): its references and
    // those of the names it uses. References that do not resolve read nothing.
    std::vector<Area> precedents(const ParsedFormula& formula, int sheet, int row, int column);

    // Defined names changed: parse them again when used.
    void forgetNames() { m_names.clear(); }

private:
    class Evaluation;

    // The name's formula (null when the workbook has no such name): the sheet's own name
    // first, then the workbook's.
    const ParsedFormula* name(const QString& name, const QString& sheetWritten, int sheet);

    const Workbook& m_workbook;
    QHash<QString, std::shared_ptr<const ParsedFormula>> m_names;   // by formula text
};

} // namespace spreadsheet::formula
