#pragma once

#include "spreadsheet/formula/Functions.h"
#include "spreadsheet/model/FormulaText.h"

#include <QString>

#include <memory>
#include <vector>

namespace spreadsheet::formula {

enum class Operator : std::uint8_t {
    Add, Subtract, Multiply, Divide, Power, Concatenate,
    Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
    Range,         // ":" between references
    Union,         // "," inside parentheses
    Intersection,  // " " between references
    Negate, Plus, Percent,   // unary
};

// A formula as a tree. References keep their relative parts relative to the cell the text
// was written for (a shared formula's first cell), so one tree serves every cell that
// shares the text. Operators that follow one another ("1+2-3", "A1:B2 B1:C3") make one
// Chain node, applied from left to right, so that a long chain is no deep tree.
struct Node {
    enum class Kind : std::uint8_t { Constant, Array, Reference, Name, Call, Unary, Chain, Missing };
    Kind kind = Kind::Missing;
    CellValue constant;                 // Constant
    std::shared_ptr<const Array> array; // Array
    FormulaReference reference;         // Reference: its sheet; Name: the sheet before it
    QString lastSheet;                  // Reference across sheets: "Sheet3" of "Sheet1:Sheet3!A1"
    QString name;                       // Name, Call (as written, without "_xlfn.")
    const Function* function = nullptr; // Call: null for a function we do not know
    Operator op = Operator::Add;        // Unary
    std::vector<Node> children;         // Call's arguments, operands
    std::vector<Operator> operators;    // Chain: operators[i] joins children[i + 1] to what is before it
};

struct ParsedFormula {
    Node root;
    int row = 0;            // the cell the text was written for
    int column = 0;
    bool isVolatile = false;        // calls a volatile function (or INDIRECT, OFFSET)
    QStringList unknownFunctions;   // calls of functions we do not evaluate, upper case
};

// The longest formula text a cell holds, in characters.
constexpr qsizetype MaxFormulaLength = 8192;

// Parses formula text (without "="), written for the cell (row, column). Throws
// NotEvaluable for text it cannot read (a syntax error, references into other workbooks,
// structured references to tables, text longer than MaxFormulaLength).
std::shared_ptr<const ParsedFormula> ParseFormula(const QString& text, int row, int column);

} // namespace spreadsheet::formula
