#include "spreadsheet/formula/Calculator.h"

#include "spreadsheet/formula/Evaluator.h"
#include "spreadsheet/model/DefinedNames.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/strong_components.hpp>

#include <QDateTime>
#include <QScopedValueRollback>
#include <QUndoStack>
#include <QtDebug>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace spreadsheet {

using formula::Area;

namespace {

struct Position {
    int sheet = 0;
    int row = 0;
    int column = 0;
    bool operator==(const Position&) const = default;
};

struct PositionHash {
    std::size_t operator()(const Position& at) const
    {
        return std::hash<std::uint64_t>()((std::uint64_t(at.sheet) << 52) ^ (std::uint64_t(at.row) << 16) ^ std::uint64_t(at.column));
    }
};

using PositionSet = std::unordered_set<Position, PositionHash>;

// Orders cells by sheet, column and row.
bool ByColumn(const Position& a, const Position& b)
{
    return std::tie(a.sheet, a.column, a.row) < std::tie(b.sheet, b.column, b.row);
}

bool ByRow(const Position& a, const Position& b)
{
    return std::tie(a.sheet, a.row, a.column) < std::tie(b.sheet, b.row, b.column);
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
    explicit ReadGraph(const std::vector<Position>& cells)
        : m_cells(cells), m_graph(cells.size()), m_readsItself(cells.size(), false)
    {
    }

    // The cell `reader` reads the cells of `area`.
    void addReads(std::size_t reader, const Area& area)
    {
        for (int sheet = area.firstSheet; sheet <= area.lastSheet; ++sheet) {
            const CellRange& range = area.cells;
            std::size_t column = lowerBound(sheet, range.firstColumn, 0);
            while (column < m_cells.size() && m_cells[column].sheet == sheet
                   && m_cells[column].column <= range.lastColumn) {
                const int c = m_cells[column].column;
                const std::size_t end = lowerBound(sheet, c + 1, 0);
                cover(reader, column, end, lowerBound(sheet, c, range.firstRow), lowerBound(sheet, c, range.lastRow + 1));
                column = end;
            }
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
        return std::size_t(std::lower_bound(m_cells.begin(), m_cells.end(), Position{sheet, row, column}, ByColumn)
                           - m_cells.begin());
    }

    const std::vector<Position>& m_cells;
    Graph m_graph;
    std::vector<char> m_readsItself;
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> m_nodes;
};

// Who reads which cells: each formula's areas, by the cells they cover. A single cell is
// found by its position, a range by each of its columns (a column's ranges are few next
// to its cells), and a range wider than WideColumns (whole rows) in a short list of its
// own.
class ReaderIndex {
public:
    void add(const Position& reader, const std::vector<Area>& reads) { change(reader, reads, true); }
    void remove(const Position& reader, const std::vector<Area>& reads) { change(reader, reads, false); }

    // Calls `visit` for each formula that reads a cell of `range` on `sheet`.
    template<typename Visit>
    void forEachReader(int sheet, const CellRange& range, Visit&& visit) const
    {
        const std::int64_t cells = std::int64_t(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1);
        if (cells <= std::int64_t(m_singles.size())) {
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                    if (const auto it = m_singles.find({sheet, row, column}); it != m_singles.end())
                        std::for_each(it->second.begin(), it->second.end(), visit);
                }
            }
        } else {
            for (const auto& [cell, readers] : m_singles) {
                if (cell.sheet == sheet && range.contains(cell.row, cell.column))
                    std::for_each(readers.begin(), readers.end(), visit);
            }
        }
        for (auto it = m_columns.lower_bound({sheet, range.firstColumn});
             it != m_columns.end() && it->first <= std::pair(sheet, range.lastColumn); ++it) {
            for (const Read& read : it->second) {
                if (read.firstRow <= range.lastRow && range.firstRow <= read.lastRow)
                    visit(read.reader);
            }
        }
        for (const WideRead& read : m_wide) {
            const CellRange& cells = read.area.cells;
            if (read.area.firstSheet <= sheet && sheet <= read.area.lastSheet && cells.firstRow <= range.lastRow
                && range.firstRow <= cells.lastRow && cells.firstColumn <= range.lastColumn
                && range.firstColumn <= cells.lastColumn)
                visit(read.reader);
        }
    }

private:
    static constexpr int WideColumns = 16;
    struct Read {
        int firstRow;
        int lastRow;
        Position reader;
        bool operator==(const Read&) const = default;
    };
    struct WideRead {
        Area area;
        Position reader;
        bool operator==(const WideRead&) const = default;
    };

    template<typename Container, typename Item>
    static void addOrRemove(Container& container, const Item& item, bool add)
    {
        if (add) {
            container.push_back(item);
        } else if (const auto it = std::find(container.begin(), container.end(), item); it != container.end()) {
            *it = container.back();
            container.pop_back();
        }
    }

    void change(const Position& reader, const std::vector<Area>& reads, bool add)
    {
        for (const Area& area : reads) {
            if (area.columns() > WideColumns) {
                addOrRemove(m_wide, WideRead{area, reader}, add);
                continue;
            }
            for (int sheet = area.firstSheet; sheet <= area.lastSheet; ++sheet) {
                if (area.rows() == 1 && area.columns() == 1) {
                    addOrRemove(m_singles[{sheet, area.cells.firstRow, area.cells.firstColumn}], reader, add);
                    continue;
                }
                for (int column = area.cells.firstColumn; column <= area.cells.lastColumn; ++column)
                    addOrRemove(m_columns[{sheet, column}], Read{area.cells.firstRow, area.cells.lastRow, reader}, add);
            }
        }
    }

    std::unordered_map<Position, std::vector<Position>, PositionHash> m_singles;
    std::map<std::pair<int, int>, std::vector<Read>> m_columns;   // by sheet and column
    std::vector<WideRead> m_wide;
};

// Now as a date serial of the workbook's date system (1904 counts from 1904-01-01).
double NowSerial(bool date1904)
{
    const QDateTime now = QDateTime::currentDateTime();
    const double days = double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86'400'000.0;
    return date1904 ? days - 1462 : days;
}

} // namespace

class Calculator::Engine {
public:
    // With `followsEdits`, it knows every formula of the workbook and who reads which
    // cells; else it calculates what it is given once.
    Engine(Workbook& workbook, bool followsEdits);

    // The cell's content changed: its formula, if any, is read again.
    void update(const Position& at);
    // Recalculates the formulas in the changed cells and those that depend on them, and
    // the volatile ones; names a cell of a circular reference among them, if there is one.
    std::optional<QString> recalculate(int sheet, const CellRange& changed);
    // Evaluates the formula cells in an order in which each comes after the cells it
    // reads; returns the cells of circular references.
    std::vector<Position> calculate(std::vector<Position> cells);

private:
    struct FormulaCell {
        std::shared_ptr<const formula::ParsedFormula> parsed;   // null: not readable
        std::vector<Area> reads;
        std::vector<Area> indirectReads;   // what INDIRECT and OFFSET named when last evaluated
        bool evaluable = false;   // else it keeps its value
        // An array formula (or data table) is evaluated in its first cell, over all its
        // cells; each of the others reads the first for its element of the result.
        CellRange range;
        std::optional<Position> first;      // of the other cells
        std::vector<CellValue> results;     // of the first, row by row; empty when not evaluated
    };
    struct Step {
        Position at;
        bool circular;
        bool operator==(const Step&) const = default;
    };

    FormulaCell& formulaAt(const Position& at);
    FormulaCell read(const Position& at);
    std::vector<Step> evaluationOrder(std::vector<Position> cells);
    // Evaluates the step's formula; true when INDIRECT and OFFSET named other cells than
    // before.
    bool evaluate(const Step& step);
    bool readsStaleResult(const FormulaCell& formula) const;

    Workbook& m_workbook;
    formula::Evaluator m_evaluator;
    std::unordered_map<Position, FormulaCell, PositionHash> m_formulas;
    std::map<std::uint32_t, std::shared_ptr<const formula::ParsedFormula>> m_parsed;   // by formula id
    ReaderIndex m_readers;
    PositionSet m_volatile;
    std::mt19937_64 m_random{std::random_device{}()};
    double m_now = 0;
};

Calculator::Engine::Engine(Workbook& workbook, bool followsEdits) : m_workbook(workbook), m_evaluator(workbook)
{
    if (!followsEdits)
        return;
    for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet) {
        for (const Row& row : workbook.sheet(sheet).rows()) {
            for (const Cell& cell : row.cells) {
                if (cell.formula != 0)
                    update({sheet, row.index, cell.column});
            }
        }
    }
}

Calculator::Engine::FormulaCell Calculator::Engine::read(const Position& at)
{
    FormulaCell formula;
    const Cell* cell = m_workbook.sheet(at.sheet).cell(at.row, at.column);
    if (!cell || cell->formula == 0)
        return formula;
    formula.range = m_workbook.formulaRange(at.sheet, at.row, at.column);
    if (!formula.range.isEmpty() && (formula.range.firstRow != at.row || formula.range.firstColumn != at.column)) {
        formula.first = Position{at.sheet, formula.range.firstRow, formula.range.firstColumn};
        formula.reads = {Area{at.sheet, at.sheet, {formula.first->row, formula.first->column, formula.first->row, formula.first->column}}};
        formula.evaluable = true;
        return formula;
    }
    auto& parsed = m_parsed[cell->formula];
    if (!parsed) {
        int row = 0, column = 0;
        const QString text = m_workbook.formulaSource(cell->formula, row, column);
        try {
            parsed = formula::ParseFormula(text, row, column);
        } catch (const formula::NotEvaluable& error) {
            qDebug("Cannot read the formula %s: %s", qPrintable(text.left(100)), qPrintable(error.what));
            m_parsed.erase(cell->formula);
            return formula;
        }
    }
    formula.parsed = parsed;
    formula.reads = m_evaluator.precedents(*parsed, at.sheet, at.row, at.column);
    formula.evaluable = parsed->unknownFunctions.isEmpty();
    // A data table (which is not evaluated) also reads the row above it and the column
    // left of it: its formulas and the values it puts into its input cells.
    if (const CellRange& table = formula.range; m_workbook.isDataTable(at.sheet, at.row, at.column) && table.firstRow > 0
                                                && table.firstColumn > 0) {
        formula.reads.push_back({at.sheet, at.sheet, {table.firstRow - 1, table.firstColumn - 1, table.firstRow - 1, table.lastColumn}});
        formula.reads.push_back({at.sheet, at.sheet, {table.firstRow, table.firstColumn - 1, table.lastRow, table.firstColumn - 1}});
    }
    return formula;
}

Calculator::Engine::FormulaCell& Calculator::Engine::formulaAt(const Position& at)
{
    if (const auto it = m_formulas.find(at); it != m_formulas.end())
        return it->second;
    return m_formulas.emplace(at, read(at)).first->second;
}

void Calculator::Engine::update(const Position& at)
{
    if (const auto it = m_formulas.find(at); it != m_formulas.end()) {
        m_readers.remove(at, it->second.reads);
        m_volatile.erase(at);
        m_formulas.erase(it);
    }
    if (!m_workbook.hasFormula(at.sheet, at.row, at.column))
        return;
    const FormulaCell& formula = formulaAt(at);
    m_readers.add(at, formula.reads);
    if (formula.parsed && formula.parsed->isVolatile)
        m_volatile.insert(at);
}

std::optional<QString> Calculator::Engine::recalculate(int sheet, const CellRange& changed)
{
    PositionSet dirty;
    std::vector<Position> pending;
    const auto reached = [&](const Position& at) {
        if (dirty.insert(at).second)
            pending.push_back(at);
    };
    // The edited cells: formulas among them are calculated, constants are no longer stale.
    const std::int64_t area = std::int64_t(changed.lastRow - changed.firstRow + 1) * (changed.lastColumn - changed.firstColumn + 1);
    if (area <= std::int64_t(m_formulas.size())) {
        for (int row = changed.firstRow; row <= changed.lastRow; ++row) {
            for (int column = changed.firstColumn; column <= changed.lastColumn; ++column) {
                if (m_formulas.count({sheet, row, column}))
                    reached({sheet, row, column});
            }
        }
    } else {
        for (const auto& [at, formula] : m_formulas) {
            if (at.sheet == sheet && changed.contains(at.row, at.column))
                reached(at);
        }
    }
    if (m_workbook.hasStaleResultIn(sheet, changed)) {
        for (int row = changed.firstRow; row <= changed.lastRow; ++row) {
            for (int column = changed.firstColumn; column <= changed.lastColumn; ++column) {
                if (!m_formulas.count({sheet, row, column}))
                    m_workbook.setStaleResult(sheet, row, column, false);
            }
        }
    }
    m_readers.forEachReader(sheet, changed, reached);
    for (const Position& at : m_volatile)
        reached(at);
    while (!pending.empty()) {
        const Position at = pending.back();
        pending.pop_back();
        m_readers.forEachReader(at.sheet, {at.row, at.column, at.row, at.column}, reached);
    }
    const std::vector<Position> circular = calculate({dirty.begin(), dirty.end()});
    if (circular.empty())
        return std::nullopt;
    const auto edited = std::find_if(circular.begin(), circular.end(), [&](const Position& at) {
        return at.sheet == sheet && changed.contains(at.row, at.column);
    });
    const Position named = edited != circular.end() ? *edited : *std::min_element(circular.begin(), circular.end(), ByRow);
    return QuotedSheetName(m_workbook.sheet(named.sheet).name()) + u'!' + CellReference(named.row, named.column);
}

std::vector<Position> Calculator::Engine::calculate(std::vector<Position> cells)
{
    m_now = NowSerial(m_workbook.uses1904Dates());
    // An array formula is calculated in all its cells or in none.
    PositionSet listed(cells.begin(), cells.end());
    for (std::size_t i = 0, count = cells.size(); i < count; ++i) {
        const CellRange range = formulaAt(cells[i]).range;
        for (int row = range.firstRow; row <= range.lastRow; ++row) {
            for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                if (listed.insert({cells[i].sheet, row, column}).second && m_workbook.hasFormula(cells[i].sheet, row, column))
                    cells.push_back({cells[i].sheet, row, column});
            }
        }
    }
    // What INDIRECT and OFFSET read is known once they are evaluated. When that changes
    // the order, the cells are evaluated again in the new one: a formula then reads
    // them after they are calculated, and a circle through them is found as any other
    // (instead of values that drift at every recalculation). A few times at most, for
    // references that change with every pass.
    constexpr int MaxPasses = 4;
    std::vector<Step> order = evaluationOrder(cells);
    for (int pass = 1;; ++pass) {
        bool readsChanged = false;
        for (const Step& step : order)
            readsChanged = evaluate(step) || readsChanged;
        if (!readsChanged || pass == MaxPasses)
            break;
        std::vector<Step> reordered = evaluationOrder(cells);
        if (reordered == order)
            break;
        order = std::move(reordered);
    }
    std::vector<Position> circular;
    for (const Step& step : order) {
        if (step.circular)
            circular.push_back(step.at);
    }
    return circular;
}

std::vector<Calculator::Engine::Step> Calculator::Engine::evaluationOrder(std::vector<Position> cells)
{
    std::sort(cells.begin(), cells.end(), ByColumn);
    ReadGraph reads(cells);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A formula that is not evaluated reads nothing here: it keeps its value.
        const FormulaCell& formula = formulaAt(cells[i]);
        if (!formula.evaluable)
            continue;
        for (const std::vector<Area>* areas : {&formula.reads, &formula.indirectReads}) {
            for (const Area& area : *areas)
                reads.addReads(i, area);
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
        steps.push_back({cells[i], sizes[component[i]] > 1 || reads.readsItself(i)});
    return steps;
}

bool Calculator::Engine::evaluate(const Step& step)
{
    const Position& at = step.at;
    FormulaCell& formula = formulaAt(at);
    std::optional<CellValue> value;
    std::vector<Area> indirectReads;
    if (formula.first) {
        // Another cell of an array formula: its element of the result of the first.
        const FormulaCell& first = formulaAt(*formula.first);
        const auto element = std::size_t(at.row - first.range.firstRow) * std::size_t(first.range.lastColumn - first.range.firstColumn + 1)
                             + std::size_t(at.column - first.range.firstColumn);
        if (first.range == formula.range && element < first.results.size())
            value = first.results[element];
    } else if (formula.evaluable && (!step.circular || !formula.indirectReads.empty())) {
        // A formula in a circle is evaluated only to learn whether INDIRECT or OFFSET still
        // lead into it.
        std::uniform_real_distribution<double> uniform(0, 1);
        const formula::EvaluationContext context{m_workbook, at.sheet, at.row, at.column, !formula.range.isEmpty(), m_now,
                                                 [&] { return uniform(m_random); }};
        formula.results.clear();
        try {
            if (formula.range.isEmpty()) {
                value = m_evaluator.evaluate(*formula.parsed, context, &indirectReads);
            } else {
                formula.results = m_evaluator.evaluateArray(*formula.parsed, context, formula.range.lastRow - formula.range.firstRow + 1,
                                                            formula.range.lastColumn - formula.range.firstColumn + 1, &indirectReads);
                value = formula.results.front();
            }
        } catch (const formula::NotEvaluable& error) {
            qDebug("Cannot evaluate the formula of %s: %s", qPrintable(CellReference(at.row, at.column)),
                   qPrintable(error.what));
        }
    }
    if (formula.evaluable && step.circular)
        value = CellValue::fromNumber(0);
    if (value && *value != m_workbook.value(at.sheet, at.row, at.column))
        m_workbook.setCachedValue(at.sheet, at.row, at.column, *value);
    m_workbook.setStaleResult(at.sheet, at.row, at.column, !value || (!step.circular && readsStaleResult(formula)));
    const bool readsChanged = indirectReads != formula.indirectReads;
    formula.indirectReads = std::move(indirectReads);
    return readsChanged;
}

bool Calculator::Engine::readsStaleResult(const FormulaCell& formula) const
{
    if (!m_workbook.hasStaleResults())
        return false;
    return std::any_of(formula.reads.begin(), formula.reads.end(), [&](const Area& area) {
        for (int sheet = area.firstSheet; sheet <= area.lastSheet; ++sheet) {
            if (m_workbook.hasStaleResultIn(sheet, area.cells))
                return true;
        }
        return false;
    });
}

bool Calculator::Evaluates(const QString& name)
{
    return formula::FindFunction(name) != nullptr;
}

QStringList Calculator::UnknownFunctions(const QString& formula)
{
    try {
        return formula::ParseFormula(formula, 0, 0)->unknownFunctions;
    } catch (const formula::NotEvaluable&) {
        return {};
    }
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
    // Moved cells and references, other names: a new index, and every formula calculated
    // again (a range may have lost cells, a reference become #REF!).
    const auto recalculateAll = [this] {
        m_engine.reset();
        for (int sheet = 0; sheet < m_workbook.sheetCount(); ++sheet) {
            const CellRange used = m_workbook.sheet(sheet).usedRange();
            if (!used.isEmpty())
                recalculate(sheet, used);
        }
    };
    connect(workbook, &Workbook::structureChanged, this, recalculateAll);
    connect(workbook, &Workbook::definedNamesChanged, this, recalculateAll);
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
            // Built after the edit, the index already holds it.
            m_engine = std::make_unique<Engine>(m_workbook, true);
        } else {
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                for (int column = range.firstColumn; column <= range.lastColumn; ++column)
                    m_engine->update({sheet, row, column});
            }
        }
        const std::optional<QString> circular = m_engine->recalculate(sheet, range);
        if (!m_circularReference)
            m_circularReference = circular;
    } catch (const std::exception& error) {
        // The index may now differ from the workbook; the next edit builds a new one.
        qWarning("Cannot recalculate the workbook: %s", error.what());
        m_engine.reset();
    }
}

void Calculator::calculateOnLoad()
{
    const bool all = m_workbook.asksForFullCalculation();
    std::vector<Position> cells;
    for (int sheet = 0; sheet < m_workbook.sheetCount(); ++sheet) {
        for (const Row& row : m_workbook.sheet(sheet).rows()) {
            for (const Cell& cell : row.cells) {
                if (cell.formula != 0 && (all || cell.type == CellType::Empty))
                    cells.push_back({sheet, row.index, cell.column});
            }
        }
    }
    if (cells.empty())
        return;
    const QScopedValueRollback writing(m_writingResults, true);
    try {
        // The index that follows edits is built on the first edit, as for any workbook.
        Engine engine(m_workbook, false);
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
