#include "platform/spreadsheet/Calculator.h"

#include <ixion/address.hpp>
#include <ixion/cell.hpp>
#include <ixion/exceptions.hpp>
#include <ixion/formula.hpp>
#include <ixion/formula_function_opcode.hpp>
#include <ixion/formula_name_resolver.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/formula_tokens.hpp>
#include <ixion/model_context.hpp>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/strong_components.hpp>

#include <QScopedValueRollback>
#include <QUndoStack>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace spreadsheet {

namespace {

// The errors both sides know. ixion has no #NUM!, #N/A or #GETTING_DATA of its own.
struct ErrorPair {
    CellError cell;
    ixion::formula_error_t ixion;
};
constexpr std::array<ErrorPair, 5> Errors{{
    {CellError::Null, ixion::formula_error_t::no_range_intersection},
    {CellError::Div0, ixion::formula_error_t::division_by_zero},
    {CellError::Value, ixion::formula_error_t::invalid_value_type},
    {CellError::Ref, ixion::formula_error_t::ref_result_not_available},
    {CellError::Name, ixion::formula_error_t::name_not_found},
}};

// What ixion reads for a cell value. Booleans are numbers there; an error ixion has no
// code for becomes its internal error, which makes the formulas reading it keep their
// cached values.
ixion::formula_result ToResult(const CellValue& value)
{
    switch (value.type) {
    case CellType::Empty: return {};
    case CellType::Number:
    case CellType::Boolean: return ixion::formula_result(value.number);
    case CellType::Text: return ixion::formula_result(value.text.toStdString());
    case CellType::Error: break;
    }
    const auto it = std::find_if(Errors.begin(), Errors.end(),
                                 [&](const ErrorPair& pair) { return pair.cell == value.error; });
    return ixion::formula_result(it != Errors.end() ? it->ixion : ixion::formula_error_t::general_error);
}

// The error a formula evaluated to, or none when the error is ixion's way of saying it
// could not evaluate the formula: its internal errors, #NUM! (which 0.17 gives for
// syntax it does not read and for text in arithmetic) and #REF! (which it gives for
// results it does not have).
std::optional<CellError> ResultError(ixion::formula_error_t error)
{
    if (error == ixion::formula_error_t::ref_result_not_available)
        return std::nullopt;
    const auto it = std::find_if(Errors.begin(), Errors.end(),
                                 [&](const ErrorPair& pair) { return pair.ixion == error; });
    return it != Errors.end() ? std::optional(it->cell) : std::nullopt;
}

// The functions ixion 0.17 implements that a workbook may run. It names many more but
// throws for them, and of those it has, AVERAGE counts empty and text cells, MMULT builds
// a result as large as the product of its ranges, and WAIT, its test function, sleeps.
using Function = ixion::formula_function_t;
constexpr std::array Implemented{
    Function::func_concatenate, Function::func_counta, Function::func_if, Function::func_int,
    Function::func_left,        Function::func_len,    Function::func_max, Function::func_min,
    Function::func_now,         Function::func_pi,     Function::func_subtotal, Function::func_sum,
};

// Ranges read whole (see Calculator.h) may hold this many cells in one formula.
constexpr std::int64_t MaxWholeRangeCells = 1 << 16;

// How a function reads a range given to it directly as an argument.
enum class RangeUse {
    AddedUp,    // cell by cell, an empty cell adding nothing, as many ranges as given
    Bounded,    // cell by cell, an empty cell adding nothing, one range
    Whole,      // anything else, the range as written
};

RangeUse UseOfArgument(Function function, int argument)
{
    if (function == Function::func_sum || function == Function::func_counta)
        return RangeUse::AddedUp;
    // SUBTOTAL(function number, reference)
    if (function == Function::func_subtotal && argument > 0)
        return RangeUse::Bounded;
    return RangeUse::Whole;
}

// How a formula reads each of its ranges, by the index of its token.
std::map<std::size_t, RangeUse> RangeUses(const ixion::formula_tokens_t& tokens)
{
    const auto opcode = [&](std::size_t i) { return i < tokens.size() ? tokens[i]->get_opcode() : ixion::fop_unknown; };
    struct Parenthesis {
        std::optional<Function> function;   // of a call
        int argument = 0;
    };
    std::vector<Parenthesis> open;
    std::map<std::size_t, RangeUse> uses;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        switch (opcode(i)) {
        case ixion::fop_open:
            open.push_back({i > 0 && opcode(i - 1) == ixion::fop_function
                                ? std::optional(Function(tokens[i - 1]->get_uint32()))
                                : std::nullopt});
            break;
        case ixion::fop_sep:
            if (!open.empty())
                ++open.back().argument;
            break;
        case ixion::fop_close:
            if (!open.empty())
                open.pop_back();
            break;
        case ixion::fop_range_ref: {
            const bool isArgument = !open.empty() && open.back().function
                                    && (opcode(i - 1) == ixion::fop_open || opcode(i - 1) == ixion::fop_sep)
                                    && (opcode(i + 1) == ixion::fop_sep || opcode(i + 1) == ixion::fop_close);
            uses[i] = isArgument ? UseOfArgument(*open.back().function, open.back().argument) : RangeUse::Whole;
            break;
        }
        default: break;
        }
    }
    return uses;
}

// The cells a reference token refers to, from the cell that holds it.
ixion::abs_range_t Referenced(const ixion::formula_token& token, const ixion::abs_address_t& at)
{
    return token.get_opcode() == ixion::fop_single_ref ? ixion::abs_range_t(token.get_single_ref().to_abs(at))
                                                       : token.get_range_ref().to_abs(at);
}

// A range's cells on its first sheet, whole rows and columns written out, first and
// last in order ("A5:A3" is A3:A5).
CellRange Cells(const ixion::abs_range_t& range)
{
    const auto [firstRow, lastRow] = std::minmax(range.first.row, range.last.row);
    const auto [firstColumn, lastColumn] = std::minmax(range.first.column, range.last.column);
    return {range.all_rows() ? 0 : firstRow, range.all_columns() ? 0 : firstColumn,
            range.all_rows() ? MaxRows - 1 : lastRow, range.all_columns() ? MaxColumns - 1 : lastColumn};
}

// Whether ixion takes the range as written: not a whole row or column, first and last
// in order.
bool IsPlain(const ixion::abs_range_t& range)
{
    return !range.all_rows() && !range.all_columns() && range.first.row <= range.last.row
           && range.first.column <= range.last.column;
}

std::int64_t Area(const CellRange& range)
{
    return std::int64_t(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1);
}

bool IsUsed(const Cell& cell)
{
    return cell.type != CellType::Empty || cell.formula != 0;
}

// The used cells of a range as rectangles, in the order of the range's cells row by
// row. A row's used cells make one rectangle from the first to the last unless more of
// that is empty than used; rows of one such rectangle over the same columns join.
// Linear in the sheet's rows and cells inside the range.
std::vector<CellRange> UsedRectangles(const Sheet& sheet, const CellRange& range)
{
    std::vector<CellRange> rectangles;
    std::vector<CellRange> spans;     // of the current row: its runs of used cells
    bool lastMayGrow = false;         // the last rectangle is a one-rectangle row's
    const std::vector<Row>& rows = sheet.rows();
    auto row = std::lower_bound(rows.begin(), rows.end(), range.firstRow,
                                [](const Row& r, int index) { return r.index < index; });
    for (; row != rows.end() && row->index <= range.lastRow; ++row) {
        spans.clear();
        int used = 0;
        auto cell = std::lower_bound(row->cells.begin(), row->cells.end(), range.firstColumn,
                                     [](const Cell& c, int column) { return c.column < column; });
        for (; cell != row->cells.end() && cell->column <= range.lastColumn; ++cell) {
            if (!IsUsed(*cell))
                continue;
            ++used;
            if (!spans.empty() && spans.back().lastColumn + 1 == cell->column)
                spans.back().lastColumn = cell->column;
            else
                spans.push_back({row->index, cell->column, row->index, cell->column});
        }
        if (spans.empty())
            continue;
        if (spans.back().lastColumn - spans.front().firstColumn + 1 <= 2 * used)
            spans = {{row->index, spans.front().firstColumn, row->index, spans.back().lastColumn}};
        CellRange* last = rectangles.empty() ? nullptr : &rectangles.back();
        if (spans.size() == 1 && lastMayGrow && last->lastRow + 1 == row->index
            && last->firstColumn == spans.front().firstColumn && last->lastColumn == spans.front().lastColumn) {
            last->lastRow = row->index;
            continue;
        }
        rectangles.insert(rectangles.end(), spans.begin(), spans.end());
        lastMayGrow = spans.size() == 1;
    }
    return rectangles;
}

// The smallest range around the ranges, none for none.
std::vector<CellRange> Around(const std::vector<CellRange>& ranges)
{
    if (ranges.empty())
        return {};
    CellRange around = ranges.front();
    for (const CellRange& range : ranges) {
        around.firstRow = std::min(around.firstRow, range.firstRow);
        around.firstColumn = std::min(around.firstColumn, range.firstColumn);
        around.lastRow = std::max(around.lastRow, range.lastRow);
        around.lastColumn = std::max(around.lastColumn, range.lastColumn);
    }
    return {around};
}

// The ranges a range used as `use` is read as (see Calculator.h); never none.
std::vector<CellRange> RangesToRead(const Sheet& sheet, const CellRange& range, RangeUse use)
{
    std::vector<CellRange> read{range};
    if (use == RangeUse::AddedUp) {
        read = UsedRectangles(sheet, range);
        // ixion takes SUM's arguments last first.
        std::reverse(read.begin(), read.end());
    } else if (use == RangeUse::Bounded) {
        read = Around(UsedRectangles(sheet, range));
    }
    if (read.empty())   // no used cells: the first one, which is empty
        read = {{range.firstRow, range.firstColumn, range.firstRow, range.firstColumn}};
    return read;
}

// Orders cell addresses by sheet, column and row.
bool ByColumn(const ixion::abs_address_t& a, const ixion::abs_address_t& b)
{
    return std::tie(a.sheet, a.column, a.row) < std::tie(b.sheet, b.column, b.row);
}

// Which formula cells read which, as a graph for Tarjan's algorithm. The cells are its
// first vertices. A cell that reads a range has edges to a few vertices that lead to
// exactly the cells inside: nodes of a segment tree over each column's cells. So the
// graph grows with the cells and their references (times the logarithm of the number of
// cells), not with the cells the ranges hold: a total of a column read by every row
// adds an edge or two per row, not a row's worth.
class ReadGraph {
public:
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;

    // `cells` sorted with ByColumn.
    explicit ReadGraph(const std::vector<ixion::abs_address_t>& cells)
        : m_cells(cells), m_graph(cells.size()), m_readsItself(cells.size(), false)
    {
    }

    // The cell `reader` reads the cells of `range` on `sheet`.
    void addReads(std::size_t reader, int sheet, const CellRange& range)
    {
        std::size_t column = lowerBound(sheet, range.firstColumn, 0);
        while (column < m_cells.size() && m_cells[column].sheet == sheet
               && m_cells[column].column <= range.lastColumn) {
            const int c = m_cells[column].column;
            const std::size_t end = lowerBound(sheet, c + 1, 0);
            cover(reader, column, end, lowerBound(sheet, c, range.firstRow), lowerBound(sheet, c, range.lastRow + 1));
            column = end;
        }
    }

    Graph& graph() { return m_graph; }
    bool readsItself(std::size_t cell) const { return m_readsItself[cell]; }

private:
    // Edges from `reader` to the vertices of the tree over the cells [first, last) of a
    // column that hold the cells [from, to).
    void cover(std::size_t reader, std::size_t first, std::size_t last, std::size_t from, std::size_t to)
    {
        if (to <= first || last <= from)
            return;
        if (from <= first && last <= to) {
            const std::size_t target = vertex(first, last);
            boost::add_edge(reader, target, m_graph);
            m_readsItself[reader] = m_readsItself[reader] || target == reader;
            return;
        }
        const std::size_t middle = first + (last - first) / 2;
        cover(reader, first, middle, from, to);
        cover(reader, middle, last, from, to);
    }

    // The vertex for the cells [first, last) of a column: the cell for one, else a node
    // leading to the vertices of both halves.
    std::size_t vertex(std::size_t first, std::size_t last)
    {
        if (last - first == 1)
            return first;
        if (const auto it = m_nodes.find({first, last}); it != m_nodes.end())
            return it->second;
        const std::size_t node = boost::add_vertex(m_graph);
        m_nodes.emplace(std::pair(first, last), node);
        const std::size_t middle = first + (last - first) / 2;
        boost::add_edge(node, vertex(first, middle), m_graph);
        boost::add_edge(node, vertex(middle, last), m_graph);
        return node;
    }

    std::size_t lowerBound(int sheet, int column, int row) const
    {
        return std::size_t(std::lower_bound(m_cells.begin(), m_cells.end(), ixion::abs_address_t(sheet, row, column), ByColumn)
                           - m_cells.begin());
    }

    const std::vector<ixion::abs_address_t>& m_cells;
    Graph m_graph;
    std::vector<char> m_readsItself;
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> m_nodes;
};

bool IsPlainName(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || u >= 0x80 || c == '_' || c == '.' || c == '\\' || c == '?';
    });
}

// Whether the formula's outermost operation is a comparison, which gives a boolean
// (ixion 0.17 gives 1 or 0: it has no boolean results).
bool IsComparison(const ixion::formula_tokens_t& tokens)
{
    int depth = 0;
    for (const auto& token : tokens) {
        switch (token->get_opcode()) {
        case ixion::fop_open: ++depth; break;
        case ixion::fop_close: --depth; break;
        case ixion::fop_equal:
        case ixion::fop_not_equal:
        case ixion::fop_less:
        case ixion::fop_greater:
        case ixion::fop_less_equal:
        case ixion::fop_greater_equal:
            if (depth == 0)
                return true;
            break;
        default: break;
        }
    }
    return false;
}

} // namespace

// ixion's copy of a workbook: its sheets in the same order, every cell at the same place.
class Calculator::Engine {
public:
    // A copy of the whole workbook, which follows its edits through update().
    explicit Engine(Workbook& workbook);
    // A copy for calculating `formulas` once: they and, on each sheet, the cells of the
    // range around those they read, other formulas as their values. It tracks no
    // dependencies, which cost the most to copy.
    Engine(Workbook& workbook, const std::vector<ixion::abs_address_t>& formulas);

    // Copies a cell from the workbook.
    void update(int sheet, int row, int column);
    // Recalculates the formulas in the changed cells and those that depend on them, and
    // writes their results to the workbook. Returns the name of a cell of a circular
    // reference among them (see Calculator::circularReference), if there is one.
    std::optional<QString> recalculate(int sheet, const CellRange& changed);
    // Evaluates the formula cells, each after those of them it reads, and writes their
    // results and stale marks to the workbook. Returns those of circular references.
    std::vector<ixion::abs_address_t> calculate(std::vector<ixion::abs_address_t> cells);

private:
    // A formula cell to recalculate.
    struct Step {
        ixion::abs_address_t at;
        ixion::formula_cell* cell;
        bool circular;          // it reads its own value
    };

    // The sheets, without cells.
    Engine(Workbook& workbook, bool followsEdits);
    void setFormula(const ixion::abs_address_t& at, const QString& formula, const CellValue& cached);
    void setValue(const ixion::abs_address_t& at, const CellValue& value);
    // A value ixion is given and never calculates (an error constant, a formula it does
    // not read), as ixion's marker for an invalid formula with that result.
    void setFixed(const ixion::abs_address_t& at, const CellValue& value);
    bool isEvaluable(const ixion::formula_tokens_t& tokens) const;
    bool isFormula(const ixion::abs_address_t& at) const;
    std::vector<Step> evaluationOrder(std::vector<ixion::abs_address_t> cells);
    void evaluate(const Step& step);
    ixion::formula_tokens_store_ptr_t tokensToEvaluate(const ixion::abs_address_t& at, const ixion::formula_cell& cell);
    // The formula parsed, each range that `replaced` holds references for by the index
    // of its token replaced by them, the others written out when ixion cannot take them
    // as written: whole rows and columns, which it evaluates wrongly ("1:1" hangs it),
    // and these and ranges written last to first ("A5:A3"), which it cannot unregister.
    ixion::formula_tokens_t parse(const ixion::abs_address_t& at, const QString& formula,
                                  const std::map<std::size_t, std::string>& replaced = {});
    std::string references(const ixion::abs_address_t& at, int sheet, const std::vector<CellRange>& ranges) const;
    std::optional<CellValue> result(const ixion::abs_address_t& at, const ixion::formula_cell& cell,
                                    const ixion::formula_result& result) const;
    std::optional<CellError> precedentError(const ixion::abs_address_t& at, const ixion::formula_cell& cell) const;
    bool readsStaleResult(const ixion::abs_address_t& at, const ixion::formula_cell& cell) const;
    QString cellName(const ixion::abs_address_t& at) const;

    Workbook& m_workbook;
    ixion::model_context m_model;
    std::unique_ptr<ixion::formula_name_resolver> m_resolver;
    const bool m_followsEdits;
    // The formulas the engine cannot evaluate: they keep their cached values.
    ixion::abs_address_set_t m_unevaluable;
};

Calculator::Engine::Engine(Workbook& workbook, bool followsEdits)
    : m_workbook(workbook), m_followsEdits(followsEdits)
{
    for (int i = 0; i < workbook.sheetCount(); ++i)
        m_model.append_sheet(workbook.sheet(i).name().toStdString());
    m_resolver = ixion::formula_name_resolver::get(ixion::formula_name_resolver_t::excel_a1, &m_model);
}

Calculator::Engine::Engine(Workbook& workbook)
    : Engine(workbook, true)
{
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        for (const Row& row : workbook.sheet(i).rows()) {
            for (const Cell& cell : row.cells) {
                if (cell.type != CellType::Empty || cell.formula != 0)
                    update(i, row.index, cell.column);
            }
        }
    }
}

Calculator::Engine::Engine(Workbook& workbook, const std::vector<ixion::abs_address_t>& formulas)
    : Engine(workbook, false)
{
    std::vector<CellRange> read(std::size_t(workbook.sheetCount()));   // around what they read, by sheet
    for (const ixion::abs_address_t& at : formulas) {
        setFormula(at, workbook.formula(at.sheet, at.row, at.column), workbook.value(at.sheet, at.row, at.column));
        for (const ixion::formula_token* token : m_model.get_formula_cell(at)->get_ref_tokens(m_model, at)) {
            const ixion::abs_range_t range = Referenced(*token, at);
            if (range.first.sheet < 0 || range.first.sheet >= workbook.sheetCount())
                continue;
            CellRange& around = read[std::size_t(range.first.sheet)];
            around = around.isEmpty() ? Cells(range) : Around({around, Cells(range)}).front();
        }
    }
    for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet) {
        const CellRange& around = read[std::size_t(sheet)];
        const std::vector<Row>& rows = workbook.sheet(sheet).rows();
        auto row = std::lower_bound(rows.begin(), rows.end(), around.firstRow,
                                    [](const Row& r, int index) { return r.index < index; });
        for (; row != rows.end() && row->index <= around.lastRow; ++row) {
            for (const Cell& cell : row->cells) {
                const ixion::abs_address_t at(sheet, row->index, cell.column);
                if (around.contains(row->index, cell.column) && m_model.get_celltype(at) != ixion::celltype_t::formula)
                    setValue(at, workbook.value(sheet, row->index, cell.column));
            }
        }
    }
}

void Calculator::Engine::update(int sheet, int row, int column)
{
    const ixion::abs_address_t at(sheet, row, column);
    ixion::unregister_formula_cell(m_model, at);
    m_unevaluable.erase(at);
    const CellValue value = m_workbook.value(sheet, row, column);
    if (m_workbook.hasFormula(sheet, row, column))
        setFormula(at, m_workbook.formula(sheet, row, column), value);
    else
        setValue(at, value);
}

void Calculator::Engine::setValue(const ixion::abs_address_t& at, const CellValue& value)
{
    switch (value.type) {
    case CellType::Empty: m_model.empty_cell(at); break;
    case CellType::Number: m_model.set_numeric_cell(at, value.number); break;
    case CellType::Boolean: m_model.set_boolean_cell(at, value.number != 0); break;
    case CellType::Text: m_model.set_string_cell(at, value.text.toStdString()); break;
    case CellType::Error: setFixed(at, value); break;
    }
}

void Calculator::Engine::setFormula(const ixion::abs_address_t& at, const QString& formula,
                                    const CellValue& cached)
{
    ixion::formula_tokens_t tokens;
    try {
        tokens = parse(at, formula);
    } catch (const ixion::general_error&) {
        // A reference form ixion does not read (another workbook, a range of sheets)
        // or a name of a sheet that does not exist.
        setFixed(at, cached);
        m_unevaluable.insert(at);
        return;
    }
    if (!isEvaluable(tokens))
        m_unevaluable.insert(at);
    auto store = ixion::formula_tokens_store::create();
    store->get() = std::move(tokens);
    m_model.set_formula_cell(at, store, ToResult(cached));
    // Also when it is not evaluated, so that an edit of a cell it reads makes its value
    // stale.
    if (m_followsEdits)
        ixion::register_formula_cell(m_model, at);
}

void Calculator::Engine::setFixed(const ixion::abs_address_t& at, const CellValue& value)
{
    auto store = ixion::formula_tokens_store::create();
    store->get() = ixion::create_formula_error_tokens(m_model, {}, {});
    m_model.set_formula_cell(at, store, ToResult(value));
}

bool Calculator::Engine::isEvaluable(const ixion::formula_tokens_t& tokens) const
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const ixion::formula_token& token = *tokens[i];
        switch (token.get_opcode()) {
        case ixion::fop_named_expression: {
            // ixion reads every word it does not know as a name: a call of a function it
            // lacks ("FOO(", "_xlfn.CONCAT("), and syntax it does not have (error
            // literals, array constants, "%"). Defined names are left out because 0.17
            // tracks no dependencies through them and misreads sheet references in them.
            // A plain unknown name stays: it is a genuine #NAME?.
            const std::string name = token.get_name();
            const bool isCall = i + 1 < tokens.size() && tokens[i + 1]->get_opcode() == ixion::fop_open;
            const QString qname = QString::fromStdString(name);
            const auto& defined = m_workbook.definedNames();
            if (isCall || !IsPlainName(name)
                || std::any_of(defined.begin(), defined.end(), [&](const DefinedName& d) {
                       return d.name.compare(qname, Qt::CaseInsensitive) == 0;
                   }))
                return false;
            break;
        }
        case ixion::fop_function:
            if (std::find(Implemented.begin(), Implemented.end(), Function(token.get_uint32())) == Implemented.end())
                return false;
            break;
        case ixion::fop_table_ref:
        case ixion::fop_error:
        case ixion::fop_unknown:
            return false;
        default: break;
        }
    }
    return true;
}

bool Calculator::Engine::isFormula(const ixion::abs_address_t& at) const
{
    return m_workbook.hasFormula(at.sheet, at.row, at.column);
}

std::optional<QString> Calculator::Engine::recalculate(int sheet, const CellRange& changed)
{
    ixion::abs_address_set_t edited;
    std::vector<ixion::abs_address_t> dirty;
    for (int row = changed.firstRow; row <= changed.lastRow; ++row) {
        for (int column = changed.firstColumn; column <= changed.lastColumn; ++column) {
            const ixion::abs_address_t at(sheet, row, column);
            edited.insert(at);
            if (isFormula(at))
                dirty.push_back(at);
            else
                m_workbook.setStaleResult(sheet, row, column, false);
        }
    }
    for (const ixion::abs_address_t& at : ixion::query_dirty_cells(m_model, edited)) {
        if (!edited.count(at) && isFormula(at))
            dirty.push_back(at);
    }
    const std::vector<ixion::abs_address_t> circular = calculate(std::move(dirty));
    if (circular.empty())
        return std::nullopt;
    const auto isEdited = [&](const ixion::abs_address_t& at) {
        return at.sheet == sheet && changed.contains(at.row, at.column);
    };
    const auto byPosition = [](const ixion::abs_address_t& a, const ixion::abs_address_t& b) {
        return std::tie(a.sheet, a.row, a.column) < std::tie(b.sheet, b.row, b.column);
    };
    const auto named = std::find_if(circular.begin(), circular.end(), isEdited);
    return cellName(named != circular.end() ? *named : *std::min_element(circular.begin(), circular.end(), byPosition));
}

std::vector<ixion::abs_address_t> Calculator::Engine::calculate(std::vector<ixion::abs_address_t> cells)
{
    // What ixion::calculate_sorted_cells does, one cell at a time, so that a function
    // ixion has not implemented fails its own cell only, and in an order of our own,
    // which finds the circular references.
    const std::vector<Step> steps = evaluationOrder(std::move(cells));
    for (const Step& step : steps)
        step.cell->reset();
    std::vector<ixion::abs_address_t> circular;
    for (const Step& step : steps) {
        evaluate(step);
        if (step.circular)
            circular.push_back(step.at);
    }
    return circular;
}

std::vector<Calculator::Engine::Step> Calculator::Engine::evaluationOrder(std::vector<ixion::abs_address_t> cells)
{
    std::sort(cells.begin(), cells.end(), ByColumn);
    ReadGraph reads(cells);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A formula that is not evaluated reads nothing here: it keeps its value.
        if (m_unevaluable.count(cells[i]))
            continue;
        for (const ixion::formula_token* token : m_model.get_formula_cell(cells[i])->get_ref_tokens(m_model, cells[i])) {
            const ixion::abs_range_t referenced = Referenced(*token, cells[i]);
            reads.addReads(i, referenced.first.sheet, Cells(referenced));
        }
    }
    // Tarjan's algorithm completes a component only after those it reads, so the
    // components' numbers are an order of evaluation. A cell shares its component with
    // other vertices only when it reads its own value.
    std::vector<std::size_t> component(boost::num_vertices(reads.graph()));
    const std::size_t components = boost::strong_components(
        reads.graph(), boost::make_iterator_property_map(component.begin(), boost::get(boost::vertex_index, reads.graph())));
    std::vector<std::size_t> sizes(components);
    for (const std::size_t c : component)
        ++sizes[c];
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return component[a] < component[b]; });
    std::vector<Step> steps;
    steps.reserve(cells.size());
    for (const std::size_t i : order)
        steps.push_back({cells[i], m_model.get_formula_cell(cells[i]), sizes[component[i]] > 1 || reads.readsItself(i)});
    return steps;
}

void Calculator::Engine::evaluate(const Step& step)
{
    const ixion::abs_address_t& at = step.at;
    std::optional<CellValue> value;
    if (m_unevaluable.count(at)) {
        // It keeps its value.
    } else if (step.circular) {
        value = CellValue::fromNumber(0);
    } else {
        try {
            ixion::formula_cell copy(tokensToEvaluate(at, *step.cell));
            copy.interpret(m_model, at);
            value = result(at, *step.cell, copy.get_result_cache(ixion::formula_result_wait_policy_t::throw_exception));
        } catch (const ixion::general_error&) {
            // A function ixion has not implemented, arguments it does not take, or ranges
            // too large to read whole.
        }
    }
    if (value && *value != m_workbook.value(at.sheet, at.row, at.column))
        m_workbook.setCachedValue(at.sheet, at.row, at.column, *value);
    m_workbook.setStaleResult(at.sheet, at.row, at.column,
                              !value || (!step.circular && readsStaleResult(at, *step.cell)));
    // Cells calculated after this one read the value the workbook shows.
    step.cell->set_result_cache(ToResult(m_workbook.value(at.sheet, at.row, at.column)));
}

ixion::formula_tokens_store_ptr_t Calculator::Engine::tokensToEvaluate(const ixion::abs_address_t& at,
                                                                       const ixion::formula_cell& cell)
{
    const ixion::formula_tokens_t& tokens = cell.get_tokens()->get();
    std::map<std::size_t, std::string> replaced;   // token -> the references it becomes
    std::int64_t wholeCells = 0;
    for (const auto& [i, use] : RangeUses(tokens)) {
        const ixion::abs_range_t referenced = tokens[i]->get_range_ref().to_abs(at);
        const int sheet = referenced.first.sheet;
        if (sheet != referenced.last.sheet || sheet < 0 || sheet >= m_workbook.sheetCount())
            throw ixion::general_error("a range across sheets");
        const CellRange range = Cells(referenced);
        const std::vector<CellRange> read = RangesToRead(m_workbook.sheet(sheet), range, use);
        if (use != RangeUse::AddedUp)
            wholeCells += Area(read.front());
        if (read != std::vector{range})
            replaced.emplace(i, references(at, sheet, read));
    }
    if (wholeCells > MaxWholeRangeCells)
        throw ixion::general_error("ranges too large to read whole");
    if (replaced.empty())
        return cell.get_tokens();
    auto store = ixion::formula_tokens_store::create();
    store->get() = parse(at, m_workbook.formula(at.sheet, at.row, at.column), replaced);
    return store;
}

ixion::formula_tokens_t Calculator::Engine::parse(const ixion::abs_address_t& at, const QString& formula,
                                                  const std::map<std::size_t, std::string>& replaced)
{
    ixion::formula_tokens_t written = ixion::parse_formula_string(m_model, at, *m_resolver, formula.toStdString());
    ixion::formula_tokens_t tokens;
    for (std::size_t i = 0; i < written.size(); ++i) {
        std::string references;
        if (const auto it = replaced.find(i); it != replaced.end()) {
            references = it->second;
        } else if (written[i]->get_opcode() == ixion::fop_range_ref) {
            const ixion::abs_range_t range = written[i]->get_range_ref().to_abs(at);
            if (!IsPlain(range))
                references = this->references(at, range.first.sheet, {Cells(range)});
        }
        if (references.empty()) {
            tokens.push_back(std::move(written[i]));
            continue;
        }
        // SUM, "(", the references and their separators, ")"
        ixion::formula_tokens_t call = ixion::parse_formula_string(m_model, at, *m_resolver, "SUM(" + references + ')');
        std::move(call.begin() + 2, call.end() - 1, std::back_inserter(tokens));
    }
    return tokens;
}

// "Sheet1!$A$1:$B$4,Sheet1!$D$1:$D$1", every range a range even of one cell.
std::string Calculator::Engine::references(const ixion::abs_address_t& at, int sheet,
                                           const std::vector<CellRange>& ranges) const
{
    std::string text;
    for (const CellRange& range : ranges) {
        if (!text.empty())
            text += ',';
        text += m_resolver->get_name(
            ixion::range_t(ixion::abs_range_t(sheet, range.firstRow, range.firstColumn, range.lastRow - range.firstRow + 1,
                                              range.lastColumn - range.firstColumn + 1)),
            at, true);
    }
    return text;
}

std::optional<CellValue> Calculator::Engine::result(const ixion::abs_address_t& at, const ixion::formula_cell& cell,
                                                    const ixion::formula_result& result) const
{
    switch (result.get_type()) {
    case ixion::formula_result::result_type::string:
        return CellValue::fromText(QString::fromStdString(result.get_string()));
    case ixion::formula_result::result_type::value: {
        const double number = result.get_value();
        if (!std::isfinite(number))
            return CellValue::fromError(CellError::Num);
        const ixion::formula_tokens_t& tokens = cell.get_tokens()->get();
        const CellValue current = m_workbook.value(at.sheet, at.row, at.column);
        bool isBoolean = IsComparison(tokens)
                         || (current.type == CellType::Boolean && (number == 0 || number == 1));
        if (tokens.size() == 1 && tokens.front()->get_opcode() == ixion::fop_single_ref) {
            const ixion::abs_address_t source = tokens.front()->get_single_ref().to_abs(at);
            isBoolean = m_workbook.value(source.sheet, source.row, source.column).type == CellType::Boolean;
        }
        return isBoolean ? CellValue::fromBoolean(number != 0) : CellValue::fromNumber(number);
    }
    case ixion::formula_result::result_type::error:
        if (const auto error = ResultError(result.get_error()))
            return CellValue::fromError(*error);
        // 0.17 turns an error read from another cell into its internal error;
        // spreadsheets pass the first such error on.
        if (const auto error = precedentError(at, cell))
            return CellValue::fromError(*error);
        return std::nullopt;
    case ixion::formula_result::result_type::matrix:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<CellError> Calculator::Engine::precedentError(const ixion::abs_address_t& at,
                                                             const ixion::formula_cell& cell) const
{
    for (const ixion::formula_token* token : cell.get_ref_tokens(m_model, at)) {
        const ixion::abs_range_t range = Referenced(*token, at);
        if (range.first.sheet < 0 || range.first.sheet >= m_workbook.sheetCount())
            continue;
        const CellRange cells = Cells(range);
        const auto& rows = m_workbook.sheet(range.first.sheet).rows();
        auto row = std::lower_bound(rows.begin(), rows.end(), cells.firstRow,
                                    [](const Row& r, int index) { return r.index < index; });
        for (; row != rows.end() && row->index <= cells.lastRow; ++row) {
            for (const Cell& c : row->cells) {
                if (c.type == CellType::Error && cells.contains(row->index, c.column))
                    return c.error;
            }
        }
    }
    return std::nullopt;
}

bool Calculator::Engine::readsStaleResult(const ixion::abs_address_t& at, const ixion::formula_cell& cell) const
{
    if (!m_workbook.hasStaleResults())
        return false;
    const std::vector<const ixion::formula_token*> tokens = cell.get_ref_tokens(m_model, at);
    return std::any_of(tokens.begin(), tokens.end(), [&](const ixion::formula_token* token) {
        const ixion::abs_range_t range = Referenced(*token, at);
        return range.first.sheet >= 0 && range.first.sheet < m_workbook.sheetCount()
               && m_workbook.hasStaleResultIn(range.first.sheet, Cells(range));
    });
}

QString Calculator::Engine::cellName(const ixion::abs_address_t& at) const
{
    // A reference relative to the cell itself names it without "$".
    return QString::fromStdString(m_resolver->get_name(ixion::address_t(at.sheet, 0, 0, true, false, false), at, true));
}

bool Calculator::Evaluates(const QString& name)
{
    const Function function = ixion::get_formula_function_opcode(name.toUpper().toStdString());
    return std::find(Implemented.begin(), Implemented.end(), function) != Implemented.end();
}

Calculator::Calculator(Workbook* workbook)
    : QObject(workbook), m_workbook(*workbook)
{
    connect(workbook, &Workbook::workbookReset, this, [this] {
        m_engine.reset();
        m_circularReference.reset();
        calculateOnLoad();
    });
    connect(workbook, &Workbook::cellsChanged, this, &Calculator::recalculate);
    // Moved cells and references: a new copy, and every formula calculated again (a range
    // may have lost cells, a reference become #REF!).
    connect(workbook, &Workbook::structureChanged, this, [this] {
        m_engine.reset();
        for (int sheet = 0; sheet < m_workbook.sheetCount(); ++sheet) {
            const CellRange used = m_workbook.sheet(sheet).usedRange();
            if (!used.isEmpty())
                recalculate(sheet, used);
        }
    });
    // The stack's index moves once per step, after the step's commands have run.
    connect(workbook->undoStack(), &QUndoStack::indexChanged, this, &Calculator::reportCircularReference);
}

Calculator::~Calculator() = default;

void Calculator::recalculate(int sheet, const CellRange& range)
{
    if (m_writingResults)
        return;
    const QScopedValueRollback writing(m_writingResults, true);
    try {
        if (!m_engine) {
            // Built after the edit, the copy already holds it.
            m_engine = std::make_unique<Engine>(m_workbook);
        } else {
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                for (int column = range.firstColumn; column <= range.lastColumn; ++column)
                    m_engine->update(sheet, row, column);
            }
        }
        const std::optional<QString> circular = m_engine->recalculate(sheet, range);
        if (!m_circularReference)
            m_circularReference = circular;
    } catch (const std::exception& error) {
        // The copy may now differ from the workbook; the next edit builds a new one.
        qWarning("Cannot recalculate the workbook: %s", error.what());
        m_engine.reset();
    }
}

void Calculator::calculateOnLoad()
{
    const bool all = m_workbook.asksForFullCalculation();
    std::vector<ixion::abs_address_t> cells;
    for (int sheet = 0; sheet < m_workbook.sheetCount(); ++sheet) {
        for (const Row& row : m_workbook.sheet(sheet).rows()) {
            for (const Cell& cell : row.cells) {
                if (cell.formula != 0 && (all || cell.type == CellType::Empty))
                    cells.emplace_back(sheet, row.index, cell.column);
            }
        }
    }
    if (cells.empty())
        return;
    const QScopedValueRollback writing(m_writingResults, true);
    try {
        // The engine that follows edits is built on the first edit, as for any workbook.
        Engine engine(m_workbook, cells);
        engine.calculate(std::move(cells));
    } catch (const std::exception& error) {
        qWarning("Cannot calculate the workbook: %s", error.what());
    }
}

void Calculator::reportCircularReference()
{
    if (const std::optional<QString> cell = std::exchange(m_circularReference, std::nullopt))
        emit circularReference(*cell);
}

} // namespace spreadsheet
