/*
 * Evaluates parsed formula trees for one cell. An Evaluation walks the tree. It resolves
 * references to areas relative to the cell, expands defined names through the Evaluator's parse
 * cache, and applies operators and functions, element by element when an operand is an array.
 * Evaluator::evaluate reduces the result to one cell value, and evaluateArray spreads it over a
 * block of rows and columns. precedents lists the areas a formula reads without running it. While
 * a name is evaluated, m_formula points at the name's parsed formula so its references resolve
 * from the name's own origin. A FormulaError becomes a cell error, and any other std::exception at
 * the top becomes #NUM! with a warning.
 */
#include "spreadsheet/formula/Evaluator.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace spreadsheet::formula {

namespace {

// Names that lead to themselves or nest deeper than this are #NAME?.
constexpr int MaxNameDepth = 32;

// A result as a cell holds it: a number that is not finite is #NUM!, text longer than a
// cell holds #VALUE! (so that "&", CONCATENATE and the like cannot double text without end).
CellValue Held(CellValue value)
{
    // Overflow such as 1e308 * 10 gives infinity, and a NaN from pow gives a non-finite number;
    // both are stored as #NUM! rather than as a number.
    if ((value.type == CellType::Number) && !std::isfinite(value.number))
        return Error(CellError::Num);
    if (value.type == CellType::Text && value.text.size() > MaxTextLength)
        return Error(CellError::Value);
    return value;
}

// The order of two values as comparisons see it: numbers before text before booleans,
// text without case; an empty value is 0, "" or FALSE, as the other side needs.
int Compare(CellValue a, CellValue b)
{
    // If both sides are empty, a becomes Number(0) first, and then b also becomes Number(0), so
    // they compare equal. An empty cell compared with "" or with FALSE also compares equal.
    if (a.type == CellType::Empty)
        a = b.type == CellType::Text ? Text({}) : b.type == CellType::Boolean ? Boolean(false) : Number(0);
    if (b.type == CellType::Empty)
        b = a.type == CellType::Text ? Text({}) : a.type == CellType::Boolean ? Boolean(false) : Number(0);
    // Errors would share rank 2 with booleans, but Binary returns any error operand before Compare
    // is called.
    const auto rank = [](CellType type) { return type == CellType::Number ? 0 : type == CellType::Text ? 1 : 2; };
    if (rank(a.type) != rank(b.type))
        return rank(a.type) < rank(b.type) ? -1 : 1;
    if (a.type == CellType::Text) {
        const int order = a.text.compare(b.text, Qt::CaseInsensitive);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    // Values of the same non-text rank are ordered by their number fields.
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

// An error operand wins, the left one first: #DIV/0! + #N/A gives #DIV/0!. Concatenation and
// comparisons use the values as they are. Arithmetic converts both sides through NumberOf, whose
// FormulaError is caught and returned as that error. Range, union and intersection never reach
// here, because binary hands them to referenceOperator.
CellValue Binary(Operator op, const CellValue& a, const CellValue& b, bool date1904)
{
    try {
        for (const CellValue* operand : {&a, &b}) {
            if (operand->type == CellType::Error)
                return *operand;
        }
        switch (op) {
        case Operator::Concatenate: return Held(Text(TextOf(a) + TextOf(b)));
        case Operator::Equal: return Boolean(Compare(a, b) == 0);
        case Operator::NotEqual: return Boolean(Compare(a, b) != 0);
        case Operator::Less: return Boolean(Compare(a, b) < 0);
        case Operator::LessEqual: return Boolean(Compare(a, b) <= 0);
        case Operator::Greater: return Boolean(Compare(a, b) > 0);
        case Operator::GreaterEqual: return Boolean(Compare(a, b) >= 0);
        default: break;
        }
        const double x = NumberOf(a, date1904);
        const double y = NumberOf(b, date1904);
        switch (op) {
        case Operator::Add: return Held(Number(x + y));
        case Operator::Subtract: return Held(Number(x - y));
        case Operator::Multiply: return Held(Number(x * y));
        // The zero divisor is tested before dividing, so it gives #DIV/0! instead of an infinity
        // that Held would turn into #NUM!.
        case Operator::Divide: return y == 0 ? Error(CellError::Div0) : Held(Number(x / y));
        case Operator::Power:
            // 0^0 is #NUM!, and 0^-1 is #DIV/0!. Other bad powers, such as (-8)^0.5, give NaN from
            // std::pow, which Held turns into #NUM!.
            if (x == 0 && y == 0)
                return Error(CellError::Num);
            if (x == 0 && y < 0)
                return Error(CellError::Div0);
            return Held(Number(std::pow(x, y)));
        default: break;
        }
    } catch (const FormulaError& error) {
        return Error(error.error);
    }
    // Reached only by an operator that neither switch handles.
    return Error(CellError::Value);
}

CellValue Unary(Operator op, const CellValue& value, bool date1904)
{
    // Unary plus returns its operand untouched, even text, without converting it to a number.
    if (op == Operator::Plus || value.type == CellType::Error)
        return value;
    try {
        const double x = NumberOf(value, date1904);
        // Any operator other than Negate is taken as percent: 50 becomes 0.5.
        return Number(op == Operator::Negate ? -x : x / 100);
    } catch (const FormulaError& error) {
        return Error(error.error);
    }
}

// An element of an array operand, a one-row or one-column array repeating along the
// other side, as spreadsheet programs expand them; #N/A outside.
const CellValue& Element(const Array& array, int row, int column)
{
    // Static, so the returned reference stays valid after the call.
    static const CellValue notAvailable = Error(CellError::NA);
    // A 1x3 array read at row 2, column 1 gives its element (0,1). A 2x2 array read at (2,0) gives
    // #N/A.
    if (array.rows == 1)
        row = 0;
    if (array.columns == 1)
        column = 0;
    return row < array.rows && column < array.columns ? array.at(row, column) : notAvailable;
}

} // namespace

// A relative end moves by the distance between the evaluating cell and the cell the formula was
// written for. An absolute end stays put. A null result is shown by the caller as #REF!.
std::optional<Area> ResolveReference(const Node& node, const Workbook& workbook, int formulaRow, int formulaColumn,
                                     int sheet, int row, int column)
{
    const FormulaReference& reference = node.reference;
    if (reference.sheetDeleted)
        return std::nullopt;
    Area area;
    area.firstSheet = area.lastSheet = sheet;
    // With no sheet written, the area lies on the evaluating sheet. For a sheet span written in
    // reverse, the indices are swapped so that firstSheet is never greater than lastSheet.
    if (!reference.sheet.isEmpty()) {
        area.firstSheet = workbook.sheetIndex(reference.sheet);
        area.lastSheet = node.lastSheet.isEmpty() ? area.firstSheet : workbook.sheetIndex(node.lastSheet);
        if (area.firstSheet < 0 || area.lastSheet < 0)
            return std::nullopt;
        if (area.firstSheet > area.lastSheet)
            std::swap(area.firstSheet, area.lastSheet);
    }
    // Example: a formula written at row 0, column 0 and evaluated at row 4, column 2 moves a
    // relative end at row 0, column 1 to row 4, column 3.
    const int rows = row - formulaRow;
    const int columns = column - formulaColumn;
    const auto place = [&](const ReferenceEnd& end, int& atRow, int& atColumn, bool last) {
        // A negative row or column means none was written. The first end then takes 0 and the last
        // end takes MaxRows - 1 or MaxColumns - 1, so the area spans the whole sheet in that
        // direction.
        atRow = end.row < 0 ? (last ? MaxRows - 1 : 0) : end.row + (end.absoluteRow ? 0 : rows);
        atColumn = end.column < 0 ? (last ? MaxColumns - 1 : 0) : end.column + (end.absoluteColumn ? 0 : columns);
        // An end shifted off the sheet makes the whole reference unresolvable.
        return atRow >= 0 && atRow < MaxRows && atColumn >= 0 && atColumn < MaxColumns;
    };
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    if (!place(reference.first, firstRow, firstColumn, false) || !place(reference.last, lastRow, lastColumn, true))
        return std::nullopt;
    // The corners are put in order, so B5:A1 and A1:B5 give the same area.
    area.cells = {std::min(firstRow, lastRow), std::min(firstColumn, lastColumn), std::max(firstRow, lastRow),
                  std::max(firstColumn, lastColumn)};
    return area;
}

// One formula evaluated in one cell.
class Evaluator::Evaluation {
public:
    // With indirect null, areas returned by volatile functions are not recorded.
    Evaluation(Evaluator& evaluator, const ParsedFormula& formula, const EvaluationContext& context,
               std::vector<Area>* indirect = nullptr)
        : m_evaluator(evaluator), m_workbook(evaluator.m_workbook), m_formula(&formula), m_context(context),
          m_indirect(indirect)
    {
    }

    // FormulaError is caught at every node, so an error becomes a value that the enclosing
    // operators and functions pass along instead of ending the whole formula.
    Value evaluate(const Node& node, bool asArray)
    {
        try {
            return evaluateNode(node, asArray);
        } catch (const FormulaError& error) {
            return Error(error.error);
        }
    }

    // The areas the node reads, resolved for the cell.
    void collectAreas(const Node& node, std::vector<Area>& areas, int depth = 0)
    {
        // References that fall off the sheet are skipped. Names are followed up to MaxNameDepth,
        // with m_formula swapped so the name's relative references resolve from its own origin.
        // Only nodes are visited and nothing runs, so areas that functions compute at run time are
        // not found here; evaluation gathers those through m_indirect.
        if (node.kind == Node::Kind::Reference) {
            if (const std::optional<Area> area = resolve(node))
                areas.push_back(*area);
        } else if (node.kind == Node::Kind::Name && depth < MaxNameDepth) {
            if (const ParsedFormula* name = m_evaluator.name(node.name, node.reference.sheet, m_context.sheet)) {
                const ParsedFormula* outer = std::exchange(m_formula, name);
                collectAreas(name->root, areas, depth + 1);
                m_formula = outer;
            }
        }
        // Children are visited for every node kind, so operands and call arguments are covered.
        for (const Node& child : node.children)
            collectAreas(child, areas, depth);
    }

private:
    Value evaluateNode(const Node& node, bool asArray)
    {
        switch (node.kind) {
        case Node::Kind::Constant: return node.constant;
        // An omitted argument evaluates to an empty value.
        case Node::Kind::Missing: return CellValue{};
        case Node::Kind::Array: return *node.array;
        case Node::Kind::Reference: {
            // The reference is returned unread. Cells are read later by operandOf or by the
            // function that receives it.
            if (const std::optional<Area> area = resolve(node))
                return Reference{{*area}};
            return Error(CellError::Ref);
        }
        case Node::Kind::Name: return name(node, asArray);
        case Node::Kind::Call: return call(node, asArray);
        case Node::Kind::Unary: {
            // The operand is read into a scalar or array first, so negating a range works on each
            // of its cells in array mode.
            const Value operand = operandOf(evaluate(node.children.front(), asArray), asArray);
            return elementwise({&operand}, [&](const std::vector<CellValue>& values) {
                return Unary(node.op, values.front(), m_workbook.uses1904Dates());
            });
        }
        case Node::Kind::Chain: return chain(node, asArray);
        }
        return Error(CellError::Value);
    }

    std::optional<Area> resolve(const Node& node) const
    {
        const FormulaReference& reference = node.reference;
        // Any relative end makes the result depend on where the formula sits, and the context
        // records this.
        for (const ReferenceEnd& end : {reference.first, reference.last}) {
            if ((end.row >= 0 && !end.absoluteRow) || (end.column >= 0 && !end.absoluteColumn))
                m_context.positionRead = true;
        }
        return ResolveReference(node, m_workbook, m_formula->row, m_formula->column, m_context.sheet, m_context.row,
                                m_context.column);
    }

    Value name(const Node& node, bool asArray)
    {
        // The depth cap stops a name that refers to itself, directly or through others, with
        // #NAME? instead of recursing without end.
        const ParsedFormula* name = m_depth < MaxNameDepth
                                        ? m_evaluator.name(node.name, node.reference.sheet, m_context.sheet)
                                        : nullptr;
        if (!name)
            return Error(CellError::Name);
        const ParsedFormula* outer = std::exchange(m_formula, name);
        ++m_depth;
        Value value = evaluate(name->root, asArray);
        --m_depth;
        // m_formula is restored so that later references resolve against the enclosing formula
        // again.
        m_formula = outer;
        return value;
    }

    // A value as an operand of an operator: a reference is read as an array, or as the
    // one cell in the formula's row or column.
    Value operandOf(Value value, bool asArray) const
    {
        const auto* reference = std::get_if<Reference>(&value);
        if (!reference)
            return value;
        // Only a single multi-cell area is read as an array, and only in array mode. Several
        // areas, or any reference outside array mode, are reduced to one value by ScalarOf.
        if (asArray && reference->areas.size() == 1) {
            const Area& area = reference->areas.front();
            if (!area.isSingleCell())
                return Arguments(m_context, {value}).array(0);
        }
        return ScalarOf(value, m_context);
    }

    // Applies `apply` to the operands, element by element when one is an array.
    template<typename Apply>
    Value elementwise(const std::vector<const Value*>& operands, Apply&& apply) const
    {
        // The result takes the largest row and column counts among the array operands. For
        // example, a 1x3 and a 2x1 operand give 2x3, each repeating through Element.
        int rows = 0, columns = 0;
        for (const Value* operand : operands) {
            if (const auto* array = std::get_if<Array>(operand)) {
                rows = std::max(rows, array->rows);
                columns = std::max(columns, array->columns);
            }
        }
        std::vector<CellValue> values(operands.size());
        // With no array among the operands, apply runs once on the plain values.
        if (rows == 0) {
            for (std::size_t i = 0; i < operands.size(); ++i)
                values[i] = std::get<CellValue>(*operands[i]);
            return apply(values);
        }
        Array result(rows, columns);
        std::int64_t characters = 0;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                for (std::size_t i = 0; i < operands.size(); ++i) {
                    const auto* array = std::get_if<Array>(operands[i]);
                    values[i] = array ? Element(*array, row, column) : std::get<CellValue>(*operands[i]);
                }
                const CellValue& element = result.at(row, column) = apply(values);
                // The running total of text characters across the whole result is capped. Going
                // over throws #NUM!, which the nearest evaluate turns into the node's value.
                if (element.type == CellType::Text && (characters += element.text.size()) > Array::MaxCharacters)
                    throw FormulaError{CellError::Num};
            }
        }
        return result;
    }

    // The chain's operators applied from left to right.
    Value chain(const Node& node, bool asArray)
    {
        // The chain has one more child than operators. Each right operand is evaluated just before
        // it is combined with the running left value.
        Value left = evaluate(node.children.front(), asArray);
        for (std::size_t i = 0; i < node.operators.size(); ++i)
            left = binary(node.operators[i], left, evaluate(node.children[i + 1], asArray), asArray);
        return left;
    }

    Value binary(Operator op, const Value& left, const Value& right, bool asArray) const
    {
        // Reference operators need the raw references, so they skip operandOf, which would read
        // the cells.
        if (op == Operator::Range || op == Operator::Union || op == Operator::Intersection)
            return referenceOperator(op, left, right);
        const Value a = operandOf(left, asArray);
        const Value b = operandOf(right, asArray);
        return elementwise({&a, &b}, [&](const std::vector<CellValue>& values) {
            return Binary(op, values[0], values[1], m_workbook.uses1904Dates());
        });
    }

    // An error on either side is returned, the left one first. Union appends the area lists and
    // keeps duplicates. Range and intersection need exactly one area on each side and the same
    // sheet span.
    static Value referenceOperator(Operator op, const Value& left, const Value& right)
    {
        for (const Value* side : {&left, &right}) {
            if (const auto* value = std::get_if<CellValue>(side); value && value->type == CellType::Error)
                return *value;
        }
        const auto* a = std::get_if<Reference>(&left);
        const auto* b = std::get_if<Reference>(&right);
        if (!a || !b)
            return Error(CellError::Value);
        if (op == Operator::Union) {
            Reference both = *a;
            both.areas.insert(both.areas.end(), b->areas.begin(), b->areas.end());
            return both;
        }
        if (a->areas.size() != 1 || b->areas.size() != 1)
            return Error(CellError::Value);
        const Area& x = a->areas.front();
        const Area& y = b->areas.front();
        if (x.firstSheet != y.firstSheet || x.lastSheet != y.lastSheet)
            return Error(CellError::Value);
        Area joined = x;
        if (op == Operator::Range) {
            // Range gives the bounding box: A1:B2 with C3 gives A1:C3.
            joined.cells = {std::min(x.cells.firstRow, y.cells.firstRow), std::min(x.cells.firstColumn, y.cells.firstColumn),
                            std::max(x.cells.lastRow, y.cells.lastRow), std::max(x.cells.lastColumn, y.cells.lastColumn)};
            return Reference{{joined}};
        }
        // Intersection gives the overlap: A1:B2 with B2:C3 gives B2. With no overlap the result is
        // #NULL!.
        joined.cells = {std::max(x.cells.firstRow, y.cells.firstRow), std::max(x.cells.firstColumn, y.cells.firstColumn),
                        std::min(x.cells.lastRow, y.cells.lastRow), std::min(x.cells.lastColumn, y.cells.lastColumn)};
        if (joined.cells.isEmpty())
            return Error(CellError::Null);
        return Reference{{joined}};
    }

    Value call(const Node& node, bool asArray)
    {
        const Function* function = node.function;
        // A node without a function throws NotEvaluable naming the function, rather than giving a
        // cell error.
        if (!function)
            throw NotEvaluable{QStringLiteral("the function %1 is not calculated here").arg(node.name)};
        const int count = int(node.children.size());
        if (count < function->minArguments || count > function->maxArguments)
            return Error(CellError::Value);
        // ArrayArguments makes arguments evaluate in array mode even in a formula that is not an
        // array formula.
        const bool argumentsAsArrays = asArray || (function->flags & Function::ArrayArguments);
        std::vector<Value> arguments;
        arguments.reserve(node.children.size());
        bool lift = false;
        for (const Node& child : node.children) {
            arguments.push_back(evaluate(child, argumentsAsArrays));
            // For a Lifted function, each argument is read as an operand in the formula's own
            // array mode. If any argument becomes an array, the function runs once per element,
            // and each result is reduced to a scalar.
            if (function->flags & Function::Lifted) {
                arguments.back() = operandOf(std::move(arguments.back()), asArray);
                lift = lift || std::holds_alternative<Array>(arguments.back());
            }
        }
        if (!lift)
            return invoke(*function, std::move(arguments));
        std::vector<const Value*> operands;
        for (const Value& argument : arguments)
            operands.push_back(&argument);
        return elementwise(operands, [&](const std::vector<CellValue>& values) {
            const Value result = invoke(*function, std::vector<Value>(values.begin(), values.end()));
            return ScalarOf(result, m_context);
        });
    }

    // Results of evaluate always pass through Held. Results of evaluateValue pass through Held
    // only when they are cell values, so references come back unread.
    Value invoke(const Function& function, std::vector<Value> values) const
    {
        try {
            const Arguments arguments(m_context, std::move(values));
            if (function.evaluateValue) {
                Value result = function.evaluateValue(arguments);
                if (auto* value = std::get_if<CellValue>(&result))
                    *value = Held(*value);
                // The references of INDIRECT and OFFSET, the volatile ones, are known only now.
                const auto* reference = std::get_if<Reference>(&result);
                // References are recorded only when a list was given and the function is flagged
                // Volatile.
                if (reference && m_indirect && (function.flags & Function::Volatile))
                    m_indirect->insert(m_indirect->end(), reference->areas.begin(), reference->areas.end());
                return result;
            }
            return Held(function.evaluate(arguments));
        } catch (const FormulaError& error) {
            return Error(error.error);
        }
    }

    Evaluator& m_evaluator;
    const Workbook& m_workbook;
    const ParsedFormula* m_formula;   // whose references are resolved: the cell's, or a name's
    const EvaluationContext& m_context;
    std::vector<Area>* m_indirect;
    int m_depth = 0;
};

// The result is reduced to one cell value, reading one cell when it is a reference. An empty
// result shows as 0, so =A1 with A1 blank gives 0.
CellValue Evaluator::evaluate(const ParsedFormula& formula, const EvaluationContext& context, std::vector<Area>* indirect)
{
    try {
        Evaluation evaluation(*this, formula, context, indirect);
        const Value result = evaluation.evaluate(formula.root, context.arrayFormula);
        CellValue value = ScalarOf(result, context);
        if (value.type == CellType::Empty)
            value = Number(0);
        return Held(value);
    } catch (const std::exception& error) {
        // Memory that cannot be had (std::bad_alloc, std::length_error), or a fault of ours
        // in a function: the formula's error, never the program's end.
        qWarning("Cannot evaluate a formula: %s", error.what());
        return Error(CellError::Num);
    }
}

// Fills a rows x columns block in row-major order. Every failure fills the whole block with the
// same error.
std::vector<CellValue> Evaluator::evaluateArray(const ParsedFormula& formula, const EvaluationContext& context, int rows,
                                                int columns, std::vector<Area>* indirect)
{
    const auto cells = std::size_t(rows) * std::size_t(columns);
    try {
        Evaluation evaluation(*this, formula, context, indirect);
        Value result = evaluation.evaluate(formula.root, true);
        // A range is read as the array of its values, as far as the cells reach.
        if (const auto* reference = std::get_if<Reference>(&result)) {
            // A reference over several areas or several sheets cannot fill one block, so every
            // cell gets #VALUE!.
            if (reference->areas.size() != 1 || reference->areas.front().firstSheet != reference->areas.front().lastSheet)
                return std::vector<CellValue>(cells, Error(CellError::Value));
            Area area = reference->areas.front();
            // The area is cut to the block's size before its cells are read. An area from row 0
            // spanning every row, read into 3 rows, reads only rows 0 to 2.
            area.cells.lastRow = std::min(area.cells.lastRow, area.cells.firstRow + rows - 1);
            area.cells.lastColumn = std::min(area.cells.lastColumn, area.cells.firstColumn + columns - 1);
            result = Arguments(context, {Reference{{area}}}).array(0);
        }
        Array array;
        // A single value becomes the first element of a default-constructed Array.
        if (const auto* value = std::get_if<CellValue>(&result))
            array.values.front() = *value;
        else
            array = std::get<Array>(std::move(result));
        // A single row repeats down the cells, a single column across them; beyond the
        // array's size, cells have #N/A.
        std::vector<CellValue> values;
        values.reserve(cells);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // A 1x3 array in a 2x4 block repeats its row down both rows, and column 3 gets
                // #N/A.
                const int r = array.rows == 1 ? 0 : row, c = array.columns == 1 ? 0 : column;
                CellValue value = r < array.rows && c < array.columns ? Held(array.at(r, c)) : Error(CellError::NA);
                values.push_back(value.type == CellType::Empty ? Number(0) : value);
            }
        }
        return values;
    } catch (const FormulaError& error) {
        // A FormulaError raised outside Evaluation::evaluate, for example while reading the
        // reference, fills the block with that error.
        return std::vector<CellValue>(cells, Error(error.error));
    } catch (const std::exception& error) {
        qWarning("Cannot evaluate a formula: %s", error.what());
        return std::vector<CellValue>(cells, Error(CellError::Num));
    }
}

std::vector<Area> Evaluator::precedents(const ParsedFormula& formula, int sheet, int row, int column)
{
    // The context only serves to resolve references. collectAreas never evaluates, so no function
    // runs.
    const EvaluationContext context{m_workbook, sheet, row, column, false, 0, {}};
    Evaluation evaluation(*this, formula, context);
    std::vector<Area> areas;
    evaluation.collectAreas(formula.root, areas);
    return areas;
}

const ParsedFormula* Evaluator::name(const QString& name, const QString& sheetWritten, int sheet)
{
    // A name written with a sheet is looked up only in that sheet's scope, and an unknown sheet
    // finds nothing. Without a sheet, the evaluating sheet's scope is tried first, then the
    // workbook-wide scope (-1).
    const int scope = sheetWritten.isEmpty() ? sheet : m_workbook.sheetIndex(sheetWritten);
    const DefinedName* defined = scope >= 0 ? m_workbook.definedName(name, scope) : nullptr;
    if (!defined && sheetWritten.isEmpty())
        defined = m_workbook.definedName(name, -1);
    if (!defined)
        return nullptr;
    QString text = defined->formula;
    if (text.startsWith(u'='))
        text.remove(0, 1);
    // Parsed trees are cached by their text, so names with the same formula text share one tree.
    // The returned pointer points into this cache.
    auto& parsed = m_names[text];
    if (!parsed) {
        try {
            // Relative references in names are relative to A1.
            parsed = ParseFormula(text, 0, 0);
        } catch (const NotEvaluable&) {
            // operator[] inserted an empty entry, so it is removed to keep a failed parse from
            // staying cached as null. The caller sees nullptr, which becomes #NAME?.
            m_names.remove(text);
            return nullptr;
        }
    }
    return parsed.get();
}

} // namespace spreadsheet::formula
