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

#include <QScopedValueRollback>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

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
// circular references and results it does not have).
std::optional<CellError> ResultError(ixion::formula_error_t error)
{
    if (error == ixion::formula_error_t::ref_result_not_available)
        return std::nullopt;
    const auto it = std::find_if(Errors.begin(), Errors.end(),
                                 [&](const ErrorPair& pair) { return pair.ixion == error; });
    return it != Errors.end() ? std::optional(it->cell) : std::nullopt;
}

// Functions ixion 0.17 has that a workbook must not run: WAIT, its test function,
// sleeps; AVERAGE counts empty and text cells.
constexpr std::array Refused{ixion::formula_function_t::func_wait, ixion::formula_function_t::func_average};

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

// A cell whose value ixion is given rather than calculates: an error constant, or a
// formula it cannot evaluate with its cached value. Its tokens are ixion's marker for
// an invalid formula, so it is never registered or interpreted.
bool IsFixed(const ixion::formula_cell& cell)
{
    const ixion::formula_tokens_t& tokens = cell.get_tokens()->get();
    return !tokens.empty() && tokens.front()->get_opcode() == ixion::fop_error;
}

} // namespace

// ixion's copy of a workbook: its sheets in the same order, every cell at the same place.
class Calculator::Engine {
public:
    explicit Engine(Workbook& workbook);

    // Copies a cell from the workbook.
    void update(int sheet, int row, int column);
    // Recalculates the formulas in the changed cells and those that depend on them, and
    // writes their results to the workbook.
    void recalculate(int sheet, const CellRange& changed);

private:
    void setFormula(const ixion::abs_address_t& at, const QString& formula, const CellValue& cached);
    void setFixed(const ixion::abs_address_t& at, const CellValue& value);
    bool isEvaluable(const ixion::formula_tokens_t& tokens) const;
    void evaluate(const ixion::abs_address_t& at, ixion::formula_cell& cell);
    std::optional<CellValue> result(const ixion::abs_address_t& at, const ixion::formula_cell& cell) const;
    std::optional<CellError> precedentError(const ixion::abs_address_t& at, const ixion::formula_cell& cell) const;

    Workbook& m_workbook;
    ixion::model_context m_model;
    std::unique_ptr<ixion::formula_name_resolver> m_resolver;
};

Calculator::Engine::Engine(Workbook& workbook)
    : m_workbook(workbook)
{
    for (int i = 0; i < workbook.sheetCount(); ++i)
        m_model.append_sheet(workbook.sheet(i).name().toStdString());
    m_resolver = ixion::formula_name_resolver::get(ixion::formula_name_resolver_t::excel_a1, &m_model);
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        for (const Row& row : workbook.sheet(i).rows()) {
            for (const Cell& cell : row.cells) {
                if (cell.type != CellType::Empty || cell.formula != 0)
                    update(i, row.index, cell.column);
            }
        }
    }
}

void Calculator::Engine::update(int sheet, int row, int column)
{
    const ixion::abs_address_t at(sheet, row, column);
    ixion::unregister_formula_cell(m_model, at);
    const CellValue value = m_workbook.value(sheet, row, column);
    if (m_workbook.hasFormula(sheet, row, column)) {
        setFormula(at, m_workbook.formula(sheet, row, column), value);
        return;
    }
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
        tokens = ixion::parse_formula_string(m_model, at, *m_resolver, formula.toStdString());
    } catch (const ixion::general_error&) {
        // A reference form ixion does not read (another workbook, a range of sheets)
        // or a name of a sheet that does not exist.
        setFixed(at, cached);
        return;
    }
    if (!isEvaluable(tokens)) {
        setFixed(at, cached);
        return;
    }
    auto store = ixion::formula_tokens_store::create();
    store->get() = std::move(tokens);
    m_model.set_formula_cell(at, store, ToResult(cached));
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
            if (std::find(Refused.begin(), Refused.end(), ixion::formula_function_t(token.get_uint32())) != Refused.end())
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

void Calculator::Engine::recalculate(int sheet, const CellRange& changed)
{
    const ixion::abs_range_t range(sheet, changed.firstRow, changed.firstColumn,
                                   changed.lastRow - changed.firstRow + 1,
                                   changed.lastColumn - changed.firstColumn + 1);
    ixion::abs_range_set_t editedFormulas;
    for (int row = changed.firstRow; row <= changed.lastRow; ++row) {
        for (int column = changed.firstColumn; column <= changed.lastColumn; ++column) {
            const ixion::abs_address_t at(sheet, row, column);
            if (const ixion::formula_cell* cell = m_model.get_formula_cell(at); cell && !IsFixed(*cell))
                editedFormulas.insert(ixion::abs_range_t(at));
        }
    }
    // What ixion::calculate_sorted_cells does, one cell at a time, so that a function
    // ixion has not implemented fails its own cell only. Its circular-reference check is
    // left out: it takes every formula not calculated in this session for part of a
    // cycle. A cycle shows as #REF! instead, which keeps the cached values.
    std::vector<std::pair<ixion::abs_address_t, ixion::formula_cell*>> cells;
    for (const ixion::abs_range_t& dirty : ixion::query_and_sort_dirty_cells(m_model, {range}, &editedFormulas)) {
        if (ixion::formula_cell* cell = m_model.get_formula_cell(dirty.first); cell && !IsFixed(*cell))
            cells.emplace_back(dirty.first, cell);
    }
    for (auto& [at, cell] : cells)
        cell->reset();
    for (auto& [at, cell] : cells)
        evaluate(at, *cell);
}

void Calculator::Engine::evaluate(const ixion::abs_address_t& at, ixion::formula_cell& cell)
{
    std::optional<CellValue> value;
    try {
        cell.interpret(m_model, at);
        value = result(at, cell);
    } catch (const ixion::general_error&) {
        // A function ixion has not implemented, or arguments it does not take.
    }
    if (value && *value != m_workbook.value(at.sheet, at.row, at.column))
        m_workbook.setCachedValue(at.sheet, at.row, at.column, *value);
    // Cells calculated after this one read the value the workbook shows.
    if (!value)
        cell.set_result_cache(ToResult(m_workbook.value(at.sheet, at.row, at.column)));
}

std::optional<CellValue> Calculator::Engine::result(const ixion::abs_address_t& at,
                                                    const ixion::formula_cell& cell) const
{
    const ixion::formula_result result = cell.get_result_cache(ixion::formula_result_wait_policy_t::throw_exception);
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
        ixion::abs_range_t range = token->get_opcode() == ixion::fop_single_ref
                                       ? ixion::abs_range_t(token->get_single_ref().to_abs(at))
                                       : token->get_range_ref().to_abs(at);
        if (range.first.sheet < 0 || range.first.sheet >= m_workbook.sheetCount())
            continue;
        const CellRange cells{range.all_rows() ? 0 : range.first.row,
                              range.all_columns() ? 0 : range.first.column,
                              range.all_rows() ? MaxRows - 1 : range.last.row,
                              range.all_columns() ? MaxColumns - 1 : range.last.column};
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

Calculator::Calculator(Workbook* workbook)
    : QObject(workbook), m_workbook(*workbook)
{
    connect(workbook, &Workbook::workbookReset, this, [this] { m_engine.reset(); });
    connect(workbook, &Workbook::cellsChanged, this, &Calculator::recalculate);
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
        m_engine->recalculate(sheet, range);
    } catch (const std::exception& error) {
        // The copy may now differ from the workbook; the next edit builds a new one.
        qWarning("Cannot recalculate the workbook: %s", error.what());
        m_engine.reset();
    }
}

} // namespace spreadsheet
