/*
 * Implements the workbook model: A1 references and error codes, the parsing of typed input, a
 * Sheet's sparse storage (rows sorted by index, each with cells sorted by column), and the edits.
 * Each edit of a cell is a SetCellCommand on the QUndoStack. Its redo and undo both swap a
 * CellContent through applyContent, which records the cell as edited and emits cellsChanged. Edits
 * that touch several cells group their commands in a macro. Merges, defined names and page setup
 * are replaced whole through PushSwap. Strings, fonts, fills, borders and cell formats are pooled
 * and referenced by index. Formulas are appended and referenced by a 1-based id, 0 meaning none.
 * Stale-result marks live in a shared set that is copied before it is changed.
 */
#include "spreadsheet/model/Workbook.h"

#include "spreadsheet/model/FormulaText.h"
#include "spreadsheet/model/NumberFormat.h"
#include "spreadsheet/model/Sorting.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/SwapCommand.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

namespace spreadsheet {

// ---- References ----

QString ColumnName(int column)
{
    // This is bijective base 26. Each step takes (n - 1) % 26 as the last letter and goes on with
    // (n - 1) / 26. For column 27, n = 28 gives 'B', then n = 1 gives 'A', so the name is "AB".
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

QString CellReference(int row, int column)
{
    // Rows and columns are zero-based inside the model; the reference shows the row 1-based.
    return ColumnName(column) + QString::number(row + 1);
}

QString RangeReference(const CellRange& range)
{
    const QString first = CellReference(range.firstRow, range.firstColumn);
    // A single cell reads "B3", not "B3:B3".
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn)
        return first;
    return first + u':' + CellReference(range.lastRow, range.lastColumn);
}

bool ParseCellReference(QStringView text, int& row, int& column)
{
    qsizetype at = 0;
    // One optional '$' may come before the letters and one before the digits, as in "$B$3".
    const auto skipDollar = [&] { if (at < text.size() && text[at] == u'$') ++at; };
    skipDollar();
    int columnNumber = 0;
    const qsizetype lettersAt = at;
    // At most 4 letters are read, with A = 1, so "AB" gives 1 * 26 + 2 = 28, which is column 27. A
    // fifth letter then fails the digit test below.
    for (; at < text.size() && at - lettersAt < 4; ++at) {
        const char16_t c = text[at].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        columnNumber = columnNumber * 26 + (c - u'A' + 1);
    }
    // A reference with no letters, or with a column beyond MaxColumns, is refused.
    if (at == lettersAt || columnNumber > MaxColumns)
        return false;
    skipDollar();
    int rowNumber = 0;
    const qsizetype digitsAt = at;
    // At most 8 digits are read. Any other character fails, and so does anything left after them.
    for (; at < text.size() && at - digitsAt < 8; ++at) {
        if (!text[at].isDigit())
            return false;
        rowNumber = rowNumber * 10 + text[at].digitValue();
    }
    // Row "0" and rows beyond MaxRows are refused. row and column are written only on success.
    if (at == digitsAt || at != text.size() || rowNumber < 1 || rowNumber > MaxRows)
        return false;
    row = rowNumber - 1;
    column = columnNumber - 1;
    return true;
}

bool ParseRangeReference(QStringView text, CellRange& range)
{
    // Only the first colon splits the text, so a second one makes the right half fail to parse.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        // Without a colon the text names a single cell; on failure, range is left as it was.
        if (!ParseCellReference(text, range.firstRow, range.firstColumn))
            return false;
        range.lastRow = range.firstRow;
        range.lastColumn = range.firstColumn;
        return true;
    }
    // The halves are parsed into a local so that a failure leaves `range` untouched.
    CellRange parsed;
    if (!ParseCellReference(text.left(colon), parsed.firstRow, parsed.firstColumn)
        || !ParseCellReference(text.mid(colon + 1), parsed.lastRow, parsed.lastColumn))
        return false;
    // Reversed corners are put in order, so "C5:A2" gives rows 1 to 4 and columns 0 to 2.
    range = {std::min(parsed.firstRow, parsed.lastRow), std::min(parsed.firstColumn, parsed.lastColumn),
             std::max(parsed.firstRow, parsed.lastRow), std::max(parsed.firstColumn, parsed.lastColumn)};
    return true;
}

// Each code's index is its CellError value, so this order is what ErrorCode and ParseErrorCode
// rely on.
static constexpr std::array<const char16_t*, 8> ErrorCodes{
    u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A", u"#GETTING_DATA"};

QString ErrorCode(CellError error)
{
    return QString::fromUtf16(ErrorCodes[std::size_t(error)]);
}

bool ParseErrorCode(QStringView text, CellError& error)
{
    for (std::size_t i = 0; i < ErrorCodes.size(); ++i) {
        // Codes match without regard to case, so "#n/a" parses.
        if (text.compare(QStringView(ErrorCodes[i]), Qt::CaseInsensitive) == 0) {
            error = CellError(i);
            return true;
        }
    }
    return false;
}

void ParseCellInput(const QString& input, CellValue& value, QString& formula)
{
    // Both outputs are cleared first, so empty input gives an empty value and no formula.
    value = {};
    formula.clear();
    if (input.isEmpty())
        return;
    // A leading apostrophe keeps the rest as text, even "=1" or "12".
    if (input.startsWith(u'\'')) {
        value = CellValue::fromText(input.mid(1));
        return;
    }
    // A lone "=" is not a formula; it falls through and ends up as text.
    if (input.size() > 1 && input.startsWith(u'=')) {
        formula = input.mid(1);
        return;
    }
    const QString trimmed = input.trimmed();
    QStringView number(trimmed);
    const bool percent = number.endsWith(u'%');
    if (percent)
        number.chop(1);
    // Numbers parse in the C locale with group separators refused: "1.5" is a number, "1,000" is
    // text, and "50%" becomes 0.5.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool isNumber = false;
    const double n = c.toDouble(number, &isNumber);
    CellError error;
    // Non-finite results are not stored as numbers.
    if (isNumber && std::isfinite(n))
        value = CellValue::fromNumber(percent ? n / 100 : n);
    else if (trimmed.compare(u"TRUE", Qt::CaseInsensitive) == 0 || trimmed.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        value = CellValue::fromBoolean(trimmed.size() == 4);
    else if (ParseErrorCode(trimmed, error))
        value = CellValue::fromError(error);
    else
        value = CellValue::fromText(input);
}

// ---- Sheet ----

static auto FindRow(const std::vector<Row>& rows, int row)
{
    // lower_bound needs the rows in index order; the caller still checks that the row found is the
    // one asked for.
    return std::lower_bound(rows.begin(), rows.end(), row,
                            [](const Row& r, int index) { return r.index < index; });
}

static auto FindCell(const std::vector<Cell>& cells, int column)
{
    return std::lower_bound(cells.begin(), cells.end(), column,
                            [](const Cell& c, int index) { return c.column < index; });
}

CellRange Sheet::usedRange() const
{
    // The bounds start inverted, so any cell with content pulls them into place. A cell that has
    // only a format does not count.
    CellRange range{MaxRows, MaxColumns, -1, -1};
    for (const Row& row : m_rows) {
        for (const Cell& cell : row.cells) {
            if (cell.type == CellType::Empty && cell.formula == 0)
                continue;
            range.firstRow = std::min(range.firstRow, row.index);
            range.lastRow = std::max(range.lastRow, row.index);
            range.firstColumn = std::min<int>(range.firstColumn, cell.column);
            range.lastColumn = std::max<int>(range.lastColumn, cell.column);
        }
    }
    // With no content found the range stays inverted and becomes the default CellRange.
    return range.isEmpty() ? CellRange{} : range;
}

const Row* Sheet::row(int row) const
{
    const auto it = FindRow(m_rows, row);
    // lower_bound may land on a later row, so the index is checked.
    return it != m_rows.end() && it->index == row ? &*it : nullptr;
}

const Cell* Sheet::cell(int row, int column) const
{
    const Row* r = this->row(row);
    if (!r)
        return nullptr;
    const auto it = FindCell(r->cells, column);
    return it != r->cells.end() && it->column == column ? &*it : nullptr;
}

Cell* Sheet::mutableCell(int row, int column, bool create)
{
    auto rowIt = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                                  [](const Row& r, int index) { return r.index < index; });
    if (rowIt == m_rows.end() || rowIt->index != row) {
        if (!create)
            return nullptr;
        // Inserting at the lower_bound position keeps the rows sorted; as with any vector insert,
        // pointers into m_rows may no longer be valid afterwards.
        rowIt = m_rows.insert(rowIt, Row{});
        rowIt->index = row;
    }
    auto& cells = rowIt->cells;
    auto cellIt = std::lower_bound(cells.begin(), cells.end(), column,
                                   [](const Cell& c, int index) { return c.column < index; });
    if (cellIt == cells.end() || cellIt->column != column) {
        if (!create)
            return nullptr;
        cellIt = cells.insert(cellIt, Cell{});
        // The column is narrowed to 16 bits; callers keep it below MaxColumns.
        cellIt->column = std::uint16_t(column);
    }
    return &*cellIt;
}

static const ColumnSpan* FindColumn(const std::vector<ColumnSpan>& columns, int column)
{
    // This finds the first span whose last column is at or after `column`; it holds the column
    // only when its first column is not past it.
    const auto it = std::lower_bound(columns.begin(), columns.end(), column,
                                     [](const ColumnSpan& span, int c) { return span.last < c; });
    return it != columns.end() && it->first <= column ? &*it : nullptr;
}

double Sheet::columnWidth(int column) const
{
    const ColumnSpan* span = FindColumn(m_columns, column);
    // A negative width means none is stored, so the sheet's default applies; rowHeight does the
    // same below.
    return span && span->width >= 0 ? span->width : m_defaultColumnWidth;
}

double Sheet::rowHeight(int row) const
{
    const Row* r = this->row(row);
    return r && r->height >= 0 ? r->height : m_defaultRowHeight;
}

bool Sheet::isColumnHidden(int column) const
{
    const ColumnSpan* span = FindColumn(m_columns, column);
    return span && span->hidden;
}

bool Sheet::isRowHidden(int row) const
{
    const Row* r = this->row(row);
    return r && r->hidden;
}

const CellRange* Sheet::mergedRangeAt(int row, int column) const
{
    // The search is linear, and the first merge that holds the cell is returned.
    for (const CellRange& range : m_merges) {
        if (range.contains(row, column))
            return &range;
    }
    return nullptr;
}

// ---- Workbook ----

// One edit of one cell; undo and redo swap its content back and forth. The calculation
// that follows the swap may mark stale results; those of before and after the edit come
// back with its values.
class Workbook::SetCellCommand final : public QUndoCommand {
public:
    // QUndoStack::push calls redo at once, so the stale marks taken here are those of before the
    // edit.
    SetCellCommand(Workbook& workbook, int sheet, int row, int column, const CellContent& content)
        : QUndoCommand(QObject::tr("Edit %1").arg(CellReference(row, column)))
        , m_workbook(workbook), m_sheet(sheet), m_row(row), m_column(column)
        , m_other(content), m_staleBefore(workbook.m_content.staleResults)
    {
    }
    void redo() override
    {
        swap();
        // The first redo saves the marks as they stand after the swap; later redos put that
        // snapshot back.
        if (m_staleAfter)
            m_workbook.restoreStaleResults(m_staleAfter);
        else
            m_staleAfter = m_workbook.m_content.staleResults;
    }
    void undo() override
    {
        swap();
        // Undo brings back the marks of before the edit.
        m_workbook.restoreStaleResults(m_staleBefore);
    }

private:
    void swap()
    {
        // Swapping the current content with the one kept makes redo and undo the same operation.
        const CellContent current = m_workbook.content(m_sheet, m_row, m_column);
        m_workbook.applyContent(m_sheet, m_row, m_column, m_other);
        m_other = current;
    }

    Workbook& m_workbook;
    const int m_sheet, m_row, m_column;
    CellContent m_other;
    const std::shared_ptr<StaleResults> m_staleBefore;
    std::shared_ptr<StaleResults> m_staleAfter;   // null until the first redo
};

Workbook::Workbook(QObject* parent)
    : QObject(parent), m_content(BlankContent()), m_undoStack(new QUndoStack(this))
{
    // These connections are made once, in the constructor; they drop cached conditional-format
    // data when something it reads changes.
    watchConditionalStatistics();
}

// What reading the file that saving a new workbook writes gives: the sheet "Sheet1" in
// its usual part, and the default styles (one font, the two fills every file has, one
// border, one cell format).
Workbook::Content Workbook::BlankContent()
{
    Content content;
    auto sheet = std::make_unique<Sheet>();
    sheet->m_name = QStringLiteral("Sheet1");
    sheet->m_partName = QStringLiteral("xl/worksheets/sheet1.xml");
    // The parts of that file, as the reader names them, so that a sheet added later
    // takes none of them (not even Sheet1's once it is deleted).
    for (const char* part : {"[content_types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/workbook.xml",
                             "xl/worksheets/sheet1.xml", "xl/styles.xml"})
        content.containerParts.insert(QString::fromLatin1(part));
    content.sheets.push_back(std::move(sheet));
    Font font;
    font.name = QStringLiteral("Calibri");
    Fill gray;
    gray.pattern = QStringLiteral("gray125");
    content.fonts = {font};
    content.fills = {Fill{}, gray};
    content.borders = {Border{}};
    content.cellFormats = {CellFormat{}};
    // Each count is set to its pool's size at this point.
    content.fileFonts = content.fonts.size();
    content.fileFills = content.fills.size();
    content.fileBorders = content.borders.size();
    content.fileCellFormats = content.cellFormats.size();
    return content;
}

void Workbook::reset(Content content)
{
    m_content = std::move(content);
    // The stack is cleared because its commands refer to sheets and values of the content being
    // replaced.
    m_undoStack->clear();
    emit workbookReset();
}

Workbook::~Workbook() = default;

void Workbook::watchConditionalStatistics()
{
    const auto forget = [this](int sheet) {
        // A sheet index out of range is ignored.
        if (sheet < 0 || sheet >= sheetCount())
            return;
        const Sheet& target = this->sheet(sheet);
        target.m_conditionalStatistics.reset();
        target.m_conditionalFormulaValues.clear();
    };
    connect(this, &Workbook::markupChanged, this, forget);
    // A formula may read any cell or name.
    const auto forgetFormulaValues = [this] {
        for (const auto& sheet : m_content.sheets)
            sheet->m_conditionalFormulaValues.clear();
    };
    connect(this, &Workbook::definedNamesChanged, this, forgetFormulaValues);
    // Any change to cells drops every sheet's formula values. Statistics are dropped only for the
    // changed sheet, and only when one of its conditional ranges overlaps the changed range.
    connect(this, &Workbook::cellsChanged, this, [this, forget, forgetFormulaValues](int sheet, const CellRange& changed) {
        forgetFormulaValues();
        if (sheet < 0 || sheet >= sheetCount())
            return;
        for (const ConditionalFormat& format : this->sheet(sheet).conditionalFormats()) {
            for (const CellRange& range : format.ranges) {
                if (range.firstRow <= changed.lastRow && changed.firstRow <= range.lastRow
                    && range.firstColumn <= changed.lastColumn && changed.firstColumn <= range.lastColumn)
                    return forget(sheet);
            }
        }
    });
    connect(this, &Workbook::structureChanged, this, [this, forget] {
        for (int sheet = 0; sheet < sheetCount(); ++sheet)
            forget(sheet);
    });
}

FileFormat FileFormatOf(const QString& path)
{
    static const std::array<std::pair<const char16_t*, FileFormat>, 4> formats{{
        {u"xlsx", FileFormat::Workbook}, {u"xlsm", FileFormat::MacroWorkbook},
        {u"xltx", FileFormat::Template}, {u"xltm", FileFormat::MacroTemplate}}};
    const QString suffix = QFileInfo(path).suffix();
    // Only the suffix counts, without regard to case; any other suffix raises an error naming it,
    // or saying there is no extension.
    for (const auto& [extension, format] : formats) {
        if (suffix.compare(QStringView(extension), Qt::CaseInsensitive) == 0)
            return format;
    }
    throw SpreadsheetError(QObject::tr("Unsupported spreadsheet file format (%1)")
                               .arg(suffix.isEmpty() ? QObject::tr("no extension") : u'.' + suffix));
}

void Workbook::newWorkbook()
{
    reset(BlankContent());
}

int Workbook::sheetIndex(const QString& name) const
{
    for (int i = 0; i < sheetCount(); ++i) {
        // Names match without regard to case; -1 means no sheet has it.
        if (m_content.sheets[std::size_t(i)]->name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

CellValue Workbook::value(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    if (!cell)
        return {};
    switch (cell->type) {
    case CellType::Empty: return {};
    case CellType::Number: return CellValue::fromNumber(cell->number);
    // A boolean is stored as 0 or 1 in `number`.
    case CellType::Boolean: return CellValue::fromBoolean(cell->number != 0);
    case CellType::Error: return CellValue::fromError(cell->error);
    // For text, `text` is an index into the shared string pool.
    case CellType::Text: return CellValue::fromText(m_content.strings[cell->text].text);
    }
    return {};
}

bool Workbook::hasFormula(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    return cell && cell->formula != 0;
}

QString Workbook::formula(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    if (!cell || cell->formula == 0)
        return {};
    // Formula ids are 1-based. The origin cell, and each cell inside the formula's own range,
    // reads the text as stored. Any other cell reads it shifted by its offset from the origin, for
    // example (2, 0) for a cell two rows below it.
    const Formula& formula = m_content.formulas[cell->formula - 1];
    if ((formula.row == row && formula.column == column) || formula.range.contains(row, column))
        return formula.text;
    return ShiftFormulaReferences(formula.text, row - formula.row, column - formula.column);
}

QString Workbook::formulaSource(std::uint32_t id, int& row, int& column) const
{
    // at() raises for an id with no formula.
    const Formula& formula = m_content.formulas.at(id - 1);
    row = formula.row;
    column = formula.column;
    return formula.text;
}

CellRange Workbook::formulaRange(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    if (!cell || cell->formula == 0)
        return {};
    const CellRange& range = m_content.formulas[cell->formula - 1].range;
    // The range is returned only when it holds this cell; a formula with an empty range gives an
    // empty range.
    return range.contains(row, column) ? range : CellRange{};
}

bool Workbook::isDataTable(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    // A non-empty range means the cell exists, so reading `cell` here is valid.
    return !formulaRange(sheet, row, column).isEmpty() && m_content.formulas[cell->formula - 1].dataTable;
}

RichText Workbook::richText(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    if (!cell || cell->type != CellType::Text)
        return {};
    return m_content.strings[cell->text];
}

QString Workbook::cellInput(int sheet, int row, int column) const
{
    if (hasFormula(sheet, row, column))
        return u'=' + formula(sheet, row, column);
    const CellValue value = this->value(sheet, row, column);
    switch (value.type) {
    case CellType::Empty: return {};
    // This is the shortest text that reads back as the same double.
    case CellType::Number: return QString::number(value.number, 'g', QLocale::FloatingPointShortest);
    case CellType::Boolean: return value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Error: return ErrorCode(value.error);
    case CellType::Text: break;
    }
    // Text that would read as something else gets the apostrophe that keeps it text.
    CellValue parsed;
    QString formulaText;
    ParseCellInput(value.text, parsed, formulaText);
    return parsed.type == CellType::Text && formulaText.isEmpty() && parsed.text == value.text
               ? value.text
               : u'\'' + value.text;
}

const CellFormat& Workbook::cellFormat(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    // A format index outside the pool falls back to format 0.
    const std::size_t index = cell && cell->format < m_content.cellFormats.size() ? cell->format : 0;
    return m_content.cellFormats[index];
}

QString Workbook::displayText(int sheet, int row, int column) const
{
    return FormatCellValue(value(sheet, row, column),
                           numberFormatCode(cellFormat(sheet, row, column).numberFormat), m_content.date1904);
}

QString Workbook::numberFormatCode(int id) const
{
    const auto it = m_content.numberFormats.constFind(id);
    // A code stored in the workbook overrides the built-in code with the same id.
    return it != m_content.numberFormats.cend() ? *it : BuiltinNumberFormatCode(id);
}

// ---- Editing ----

Workbook::CellContent Workbook::content(int sheet, int row, int column) const
{
    const Cell* cell = this->sheet(sheet).cell(row, column);
    // A cell that is not stored gives a CellContent with `exists` false.
    return cell ? CellContent{true, *cell} : CellContent{};
}

void Workbook::applyContent(int sheet, int row, int column, const CellContent& content)
{
    Sheet& target = *m_content.sheets.at(std::size_t(sheet));
    // Content that exists is written, and the cell is created if needed. Otherwise the stored cell
    // is erased, while its row entry stays even with no cells left.
    if (content.exists) {
        *target.mutableCell(row, column, true) = content.cell;
    } else if (const auto r = FindRow(target.m_rows, row); r != target.m_rows.end() && r->index == row) {
        auto& cells = target.m_rows[std::size_t(r - target.m_rows.begin())].cells;
        const auto it = FindCell(cells, column);
        if (it != cells.end() && it->column == column)
            cells.erase(it);
    }
    // Both branches record the edit, so undoing the creation of a cell also emits cellsChanged.
    markEdited(sheet, row, column);
}

void Workbook::markEdited(int sheet, int row, int column)
{
    const std::pair<int, int> at{row, column};
    auto& edited = m_content.sheets.at(std::size_t(sheet))->m_editedCells;
    // The list of edited cells stays sorted and free of duplicates.
    const auto it = std::lower_bound(edited.begin(), edited.end(), at);
    if (it == edited.end() || *it != at)
        edited.insert(it, at);
    emit cellsChanged(sheet, CellRange{row, column, row, column});
}

std::uint32_t Workbook::internString(const QString& text)
{
    // The index is built the first time it is needed, and it holds only strings without runs, so
    // plain text never shares an entry with rich text.
    if (m_content.stringIndex.isEmpty()) {
        m_content.stringIndex.reserve(qsizetype(m_content.strings.size()));
        for (std::uint32_t i = 0; i < m_content.strings.size(); ++i) {
            if (m_content.strings[i].runs.empty())
                m_content.stringIndex.insert(m_content.strings[i].text, i);
        }
    }
    const auto it = m_content.stringIndex.constFind(text);
    if (it != m_content.stringIndex.cend())
        return *it;
    m_content.strings.push_back(RichText{text, {}});
    const auto index = std::uint32_t(m_content.strings.size() - 1);
    m_content.stringIndex.insert(text, index);
    return index;
}

void Workbook::checkCellEditable(int sheet, int row, int column) const
{
    const Sheet& target = this->sheet(sheet);
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to edit.").arg(target.name()));
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw SpreadsheetError(tr("There is no cell at row %1, column %2.").arg(row + 1).arg(column + 1));
    checkUnprotected(sheet, {row, column, row, column});
}

void Workbook::setContent(Cell& cell, int row, int column, const CellValue& value, const QString& formula,
                          const std::vector<TextRun>& runs)
{
    // A new formula is appended on every call, even when its text is already there; its origin is
    // this cell and its range is empty.
    cell.column = std::uint16_t(column);
    cell.type = value.type;
    cell.error = value.error;
    cell.number = value.number;
    if (value.type == CellType::Text)
        cell.text = runs.empty() ? internString(value.text) : std::uint32_t(Intern(m_content.strings, RichText{value.text, runs}));
    cell.formula = formula.isEmpty() ? 0 : addFormula(Formula{formula, row, column, {}});
}

void Workbook::setCell(int sheet, int row, int column, const CellValue& value, const QString& formula)
{
    checkCellEditable(sheet, row, column);
    // The result is not used: the call raises when the cell belongs to an array formula of several
    // cells, since only one cell is covered. Editing B2 inside B2:C3 raises, because C2 is not in
    // the list.
    wholeFormulaRanges(sheet, {{row, column}});
    // Starting from the stored content keeps the cell's format.
    CellContent content = this->content(sheet, row, column);
    setContent(content.cell, row, column, value, formula);
    // A cell with no value, no formula and format 0 is pushed as a deletion.
    content.exists = content.cell.type != CellType::Empty || content.cell.formula != 0 || content.cell.format != 0;
    m_undoStack->push(new SetCellCommand(*this, sheet, row, column, content));
}

std::uint32_t Workbook::addFormula(Formula formula)
{
    m_content.formulas.push_back(std::move(formula));
    // The id is the pool's size after the push, so ids start at 1 and 0 can mean none.
    return std::uint32_t(m_content.formulas.size());
}

std::vector<CellRange> Workbook::wholeFormulaRanges(int sheet, const std::vector<std::pair<int, int>>& cells) const
{
    // Each range is checked once, and every one of its cells must be among those given; a range of
    // one cell always passes.
    const std::set<std::pair<int, int>> covered(cells.begin(), cells.end());
    std::vector<CellRange> ranges;
    for (const auto& [row, column] : cells) {
        const CellRange range = formulaRange(sheet, row, column);
        if (range.isEmpty() || std::find(ranges.begin(), ranges.end(), range) != ranges.end())
            continue;
        for (int r = range.firstRow; r <= range.lastRow; ++r) {
            for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
                if (!covered.count({r, c}))
                    throw partialEditError(sheet, range);
            }
        }
        ranges.push_back(range);
    }
    return ranges;
}

std::vector<CellRange> Workbook::formulaRangesIn(int sheet, const CellRange& area) const
{
    const Sheet& target = this->sheet(sheet);
    std::vector<CellRange> ranges;
    // Only stored rows and cells within the area are visited. A range that reaches out of the area
    // raises an error.
    for (auto row = FindRow(target.m_rows, area.firstRow); row != target.m_rows.end() && row->index <= area.lastRow; ++row) {
        for (const Cell& cell : row->cells) {
            const CellRange range = area.contains(row->index, cell.column) ? formulaRange(sheet, row->index, cell.column) : CellRange{};
            if (range.isEmpty() || std::find(ranges.begin(), ranges.end(), range) != ranges.end())
                continue;
            if (!area.contains(range))
                throw partialEditError(sheet, range);
            ranges.push_back(range);
        }
    }
    return ranges;
}

SpreadsheetError Workbook::partialEditError(int sheet, const CellRange& range) const
{
    // The message depends on whether the range is a data table or an array formula.
    return SpreadsheetError(isDataTable(sheet, range.firstRow, range.firstColumn)
        ? tr("Cannot change part of the data table in %1: clear all of its cells together.").arg(RangeReference(range))
        : tr("Cannot change part of the array formula in %1: clear or replace all of its cells together.")
              .arg(RangeReference(range)));
}

void Workbook::clearFormulaRanges(int sheet, const CellRange& area)
{
    for (const CellRange& range : formulaRangesIn(sheet, area))
        clearCells(sheet, range);
}

std::uint32_t Workbook::addRewrittenFormula(std::uint32_t id, const QString& text, int row, int column, const CellRange& range)
{
    // The copy keeps the other fields, such as the data-table flag. The origin becomes the range's
    // top-left cell, or the given cell when the range is empty.
    Formula rewritten = m_content.formulas[id - 1];
    rewritten.text = text;
    rewritten.range = range;
    rewritten.row = range.isEmpty() ? row : range.firstRow;
    rewritten.column = range.isEmpty() ? column : range.firstColumn;
    return addFormula(std::move(rewritten));
}

void Workbook::clearCells(int sheet, const CellRange& range)
{
    // Cells with nothing stored are skipped. A cell that keeps a nonzero format stays, with an
    // empty value.
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            CellContent content = this->content(sheet, row, column);
            if (!content.exists)
                continue;
            content.cell.type = CellType::Empty;
            content.cell.formula = 0;
            content.exists = content.cell.format != 0;
            m_undoStack->push(new SetCellCommand(*this, sheet, row, column, content));
        }
    }
}

void Workbook::setCellInputs(int sheet, const std::vector<CellInput>& inputs, const QString& name)
{
    // Refused before the first change, so that no step is left half done.
    std::vector<std::pair<int, int>> cells;
    for (const CellInput& input : inputs) {
        // Every input is checked before anything is pushed.
        checkCellEditable(sheet, input.row, input.column);
        cells.emplace_back(input.row, input.column);
    }
    // Each range that the inputs cover whole goes first, so that its cells take their
    // inputs as cells of their own.
    std::vector<CellRange> ranges = wholeFormulaRanges(sheet, cells);
    // Ranges of one cell are left to setCell, which replaces them directly.
    std::erase_if(ranges, [](const CellRange& range) { return range.firstRow == range.lastRow && range.firstColumn == range.lastColumn; });
    // A single input that needs no clearing is one plain step; with no inputs nothing is pushed.
    const bool steps = inputs.size() > 1 || !ranges.empty();
    if (steps)
        m_undoStack->beginMacro(name);
    for (const CellRange& range : ranges)
        clearCells(sheet, range);
    for (const CellInput& input : inputs)
        setCellInput(sheet, input.row, input.column, input.input);
    if (steps)
        m_undoStack->endMacro();
}

void Workbook::setArrayFormula(int sheet, const CellRange& range, const QString& formula)
{
    const Sheet& target = this->sheet(sheet);
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to edit.").arg(target.name()));
    if (formula.trimmed().isEmpty())
        throw SpreadsheetError(tr("An array formula needs a formula."));
    // The limit is 1 048 576 cells. The product is taken in 64 bits so that a range of whole rows
    // cannot overflow int.
    constexpr qint64 kMaxArrayCells = 1 << 20;
    if (range.isEmpty() || range.firstRow < 0 || range.firstColumn < 0 || range.lastRow >= MaxRows
        || range.lastColumn >= MaxColumns)
        throw SpreadsheetError(tr("There are no cells %1 for an array formula.").arg(RangeReference(range)));
    if (qint64(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1) > kMaxArrayCells)
        throw SpreadsheetError(tr("An array formula may fill a million cells at most."));
    checkUnprotected(sheet, range);
    formulaRangesIn(sheet, range);   // raises for one that reaches out of the range
    // All cells of the range share this one formula id. Their values are emptied and their formats
    // are kept.
    const std::uint32_t id = addFormula(Formula{formula, range.firstRow, range.firstColumn, range});
    m_undoStack->beginMacro(tr("Array Formula"));
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            CellContent content = this->content(sheet, row, column);
            content.exists = true;
            content.cell.column = std::uint16_t(column);
            content.cell.type = CellType::Empty;
            content.cell.formula = id;
            m_undoStack->push(new SetCellCommand(*this, sheet, row, column, content));
        }
    }
    m_undoStack->endMacro();
}

// ---- Cells by value ----

CellData Workbook::cellData(int sheet, int row, int column) const
{
    CellData data{value(sheet, row, column), richText(sheet, row, column).runs, formula(sheet, row, column),
                  formatParts(sheet, row, column), {}, formulaRange(sheet, row, column)};
    data.numberFormat = numberFormatCode(data.format.format.numberFormat);
    // A data table's cells report no formula.
    if (isDataTable(sheet, row, column))
        data.formula.clear();
    return data;
}

void Workbook::setCellData(int sheet, int row, int column, const CellData& data)
{
    checkCellEditable(sheet, row, column);
    FormatParts parts = data.format;
    // Codes, not ids, are compared, so data copied from another workbook keeps its code;
    // numberFormatId finds or adds a matching id.
    if (numberFormatCode(parts.format.numberFormat) != data.numberFormat)
        parts.format.numberFormat = numberFormatId(data.numberFormat);
    CellContent content;
    const CellRange range = formulaRange(sheet, row, column);
    // When the data still names this cell's own range and formula, the stored content is kept,
    // since rewriting one cell of the range would split it.
    if (!range.isEmpty() && data.formulaRange == range && data.formula == cellData(sheet, row, column).formula) {
        content = this->content(sheet, row, column);   // still a cell of its array formula or data table
    } else {
        wholeFormulaRanges(sheet, {{row, column}});
        setContent(content.cell, row, column, data.value, data.formula, data.runs);
    }
    content.cell.format = internFormat(parts);
    content.exists = content.cell.type != CellType::Empty || content.cell.formula != 0 || content.cell.format != 0;
    m_undoStack->push(new SetCellCommand(*this, sheet, row, column, content));
}

int Workbook::numberFormatId(const QString& code)
{
    // Ids below 164 are the built-in formats' (which a file may give codes of its own).
    constexpr int kFirstCustomId = 164;
    // Built-in ids 0 to 163 are tried first, then the stored codes, and only then a new id is
    // made. With 164 and 165 in use, the new id is 166.
    for (int id = 0; id < kFirstCustomId; ++id) {
        if (numberFormatCode(id) == code)
            return id;
    }
    for (auto it = m_content.numberFormats.cbegin(); it != m_content.numberFormats.cend(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    int id = kFirstCustomId;
    while (m_content.numberFormats.contains(id))
        ++id;
    m_content.numberFormats.insert(id, code);
    m_content.addedNumberFormats.push_back(id);
    return id;
}

template <typename Entry>
int Workbook::Intern(std::vector<Entry>& pool, const Entry& entry)
{
    // The search is linear and compares with ==. The index of an equal entry is returned, or the
    // entry is appended.
    const auto found = std::find(pool.begin(), pool.end(), entry);
    if (found != pool.end())
        return int(found - pool.begin());
    pool.push_back(entry);
    return int(pool.size() - 1);
}

std::uint32_t Workbook::internFormat(const FormatParts& parts)
{
    CellFormat format = parts.format;
    // The parts are interned first, so the format refers to their pool indices.
    format.font = Intern(m_content.fonts, parts.font);
    format.fill = Intern(m_content.fills, parts.fill);
    format.border = Intern(m_content.borders, parts.border);
    return std::uint32_t(Intern(m_content.cellFormats, format));
}

FormatParts Workbook::partsOf(const CellFormat& format) const
{
    // at() raises for an index outside a pool.
    return {format, m_content.fonts.at(std::size_t(format.font)), m_content.fills.at(std::size_t(format.fill)),
            m_content.borders.at(std::size_t(format.border))};
}

FormatParts Workbook::formatParts(int sheet, int row, int column) const
{
    return partsOf(cellFormat(sheet, row, column));
}

void Workbook::changeFormat(int sheet, const CellRange& range, const QString& name, const FormatChange& change)
{
    const Sheet& target = this->sheet(sheet);
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to format.").arg(target.name()));
    // Whole rows and columns: their used cells.
    constexpr qint64 kMaxCellsFormatted = 1 << 20;
    CellRange cells = range;
    // Above 1 << 20 cells, the range is clipped to the used range. A whole column A thus becomes
    // its used rows.
    if (qint64(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1) > kMaxCellsFormatted) {
        const CellRange used = target.usedRange();
        cells = {std::max(range.firstRow, used.firstRow), std::max(range.firstColumn, used.firstColumn),
                 std::min(range.lastRow, used.lastRow), std::min(range.lastColumn, used.lastColumn)};
    }
    // Cells of one format on the same edges get one new format.
    std::map<std::pair<std::uint32_t, RangeEdges>, std::uint32_t> changed;
    const auto newFormat = [&](std::uint32_t old, const RangeEdges& edges) {
        // change runs once for each pair of old format and edges, and the cells that share that
        // pair reuse its result.
        const auto [entry, added] = changed.try_emplace({old, edges});
        if (added) {
            FormatParts parts = partsOf(m_content.cellFormats.at(old));
            change(parts, edges);
            entry->second = internFormat(parts);
        }
        return entry->second;
    };
    if (cells.isEmpty())
        return;
    checkUnprotected(sheet, cells);
    m_undoStack->beginMacro(name);
    for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
        for (int column = cells.firstColumn; column <= cells.lastColumn; ++column) {
            CellContent content = this->content(sheet, row, column);
            // Edges come from the range as asked, not from the clipped cells, so borders drawn on
            // its outline land on its true edges.
            const RangeEdges edges{row == range.firstRow, row == range.lastRow, column == range.firstColumn,
                                   column == range.lastColumn};
            // A cell with nothing stored counts as having format 0.
            const std::uint32_t format = newFormat(content.exists ? content.cell.format : 0, edges);
            if (content.exists && content.cell.format == format)
                continue;
            content.cell.column = std::uint16_t(column);
            content.cell.format = format;
            // A cell is kept stored only with a value, a formula or a nonzero format.
            content.exists = content.cell.type != CellType::Empty || content.cell.formula != 0 || format != 0;
            m_undoStack->push(new SetCellCommand(*this, sheet, row, column, content));
        }
    }
    m_undoStack->endMacro();
}

namespace {

bool Overlap(const CellRange& a, const CellRange& b)
{
    // Both bounds are inclusive, so ranges that share one row or column overlap.
    return a.firstRow <= b.lastRow && b.firstRow <= a.lastRow && a.firstColumn <= b.lastColumn
        && b.firstColumn <= a.lastColumn;
}

} // namespace

void Workbook::setMerges(int sheet, std::vector<CellRange> merges, const QString& name)
{
    Sheet& target = *m_content.sheets.at(std::size_t(sheet));
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to merge.").arg(target.name()));
    // The same list gives no undo step.
    if (merges == target.m_merges)
        return;
    // The command calls this after every swap, so each undo or redo marks the merges edited and
    // emits mergesChanged.
    PushSwap(*m_undoStack, name, target.m_merges, std::move(merges), [this, sheet, &target] {
        target.m_mergesEdited = true;
        emit mergesChanged(sheet);
    });
}

void Workbook::mergeCells(int sheet, const CellRange& range)
{
    checkUnprotected(sheet, range);
    std::vector<CellRange> merges = this->sheet(sheet).mergedRanges();
    // Any merge that overlaps the range is dropped; merging A1:B2 removes a merge of B2:C3. A
    // single cell adds no merge.
    std::erase_if(merges, [&](const CellRange& merge) { return Overlap(merge, range); });
    if (range.firstRow != range.lastRow || range.firstColumn != range.lastColumn)
        merges.push_back(range);
    setMerges(sheet, std::move(merges), tr("Merge Cells"));
}

void Workbook::unmergeCells(int sheet, const CellRange& range)
{
    checkUnprotected(sheet, range);
    std::vector<CellRange> merges = this->sheet(sheet).mergedRanges();
    std::erase_if(merges, [&](const CellRange& merge) { return Overlap(merge, range); });
    setMerges(sheet, std::move(merges), tr("Unmerge Cells"));
}

// ---- Sorting ----

void Workbook::sortRows(int sheet, const CellRange& range, int keyColumn, SortOrder order)
{
    const Sheet& target = this->sheet(sheet);
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to sort.").arg(target.name()));
    if (range.isEmpty())
        return;
    if (keyColumn < range.firstColumn || keyColumn > range.lastColumn)
        throw SpreadsheetError(tr("The column to sort by, %1, lies outside %2.").arg(ColumnName(keyColumn), RangeReference(range)));
    // Rows below the last used one have empty keys: they are last already, and stay.
    CellRange sorted = range;
    // Rows below the last used row are left out of the sort.
    sorted.lastRow = std::min(range.lastRow, target.usedRange().lastRow);
    if (sorted.isEmpty())
        return;
    for (const CellRange& merge : target.m_merges) {
        // A merge that lies in one row, within the range's columns, moves with its row; any other
        // merge that overlaps blocks the sort.
        const bool inOneRow = merge.firstRow == merge.lastRow && merge.firstColumn >= range.firstColumn
            && merge.lastColumn <= range.lastColumn;
        if (Overlap(merge, sorted) && !inOneRow)
            throw SpreadsheetError(tr("Cannot sort %1: the merged cells %2 span several of its rows or cross its edge. "
                                      "Unmerge them first.").arg(RangeReference(sorted), RangeReference(merge)));
    }
    checkUnprotected(sheet, sorted);

    // from[i]: the row (counted from the first sorted one) whose cells move to row i.
    const auto rowCount = std::size_t(sorted.lastRow - sorted.firstRow + 1);
    // The keys are the cell values, so for a formula the stored result is used.
    std::vector<CellValue> keys;
    keys.reserve(rowCount);
    for (int row = sorted.firstRow; row <= sorted.lastRow; ++row)
        keys.push_back(value(sheet, row, keyColumn));
    std::vector<std::size_t> from(rowCount);
    std::iota(from.begin(), from.end(), 0);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Empty keys go last in both orders, and the stable sort keeps ties in their order.
    std::stable_sort(from.begin(), from.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a].type == CellType::Empty || keys[b].type == CellType::Empty)
            return keys[a].type != CellType::Empty && keys[b].type == CellType::Empty;
        const int compared = CompareSortValues(keys[a], keys[b], collator);
        return order == SortOrder::Descending ? compared > 0 : compared < 0;
    });
    // Rows that are already in order give no undo step.
    if (std::is_sorted(from.begin(), from.end()))
        return;

    // Each row's cells in the range, as they were before the first moves.
    std::vector<std::vector<Cell>> cells(rowCount);
    for (auto row = FindRow(target.m_rows, sorted.firstRow); row != target.m_rows.end() && row->index <= sorted.lastRow; ++row) {
        for (const Cell& cell : row->cells) {
            if (cell.column >= range.firstColumn && cell.column <= range.lastColumn)
                cells[std::size_t(row->index - sorted.firstRow)].push_back(cell);
        }
    }
    std::vector<std::size_t> to(rowCount);
    // `to` is the inverse of `from`: from = [2, 0, 1] gives to = [1, 2, 0].
    for (std::size_t i = 0; i < rowCount; ++i)
        to[from[i]] = i;
    // An array formula of one cell stays one in its new row; one of several cells, or a
    // data table, cannot move apart.
    for (std::size_t i = 0; i < rowCount; ++i) {
        const int source = sorted.firstRow + int(i), row = sorted.firstRow + int(to[i]);
        for (Cell& cell : cells[i]) {
            const CellRange formulaCells = formulaRange(sheet, source, cell.column);
            if (formulaCells.isEmpty())
                continue;
            if (formulaCells.lastRow > formulaCells.firstRow || formulaCells.lastColumn > formulaCells.firstColumn
                || isDataTable(sheet, source, cell.column))
                throw SpreadsheetError(tr("Cannot sort %1: the cells %2 hold an array formula or a data table, which "
                                          "moves only as a whole.").arg(RangeReference(sorted), RangeReference(formulaCells)));
            // A one-cell array formula that moves gets a new formula, shifted by the rows it moves
            // and anchored at its new row.
            if (row != source)
                cell.formula = addFormula(Formula{ShiftFormulaReferences(formula(sheet, source, cell.column), row - source, 0),
                                                  row, cell.column, {row, cell.column, row, cell.column}});
        }
    }
    std::vector<CellRange> merges = target.m_merges;
    for (CellRange& merge : merges) {
        // After the check above, each merge that overlaps lies in one row, so it moves to where
        // that row goes.
        if (Overlap(merge, sorted))
            merge.firstRow = merge.lastRow = sorted.firstRow + int(to[std::size_t(merge.firstRow - sorted.firstRow)]);
    }

    m_undoStack->beginMacro(tr("Sort"));
    for (std::size_t i = 0; i < rowCount; ++i) {
        // Rows that stay in place are not rewritten.
        if (from[i] == i)
            continue;
        const int row = sorted.firstRow + int(i);
        const std::vector<Cell>& incoming = cells[from[i]];
        // Cells of this row that no incoming cell replaces are deleted. The incoming cells come
        // from the snapshot, so earlier writes do not change them.
        for (const Cell& leaving : cells[i]) {
            if (std::none_of(incoming.begin(), incoming.end(), [&](const Cell& cell) { return cell.column == leaving.column; }))
                m_undoStack->push(new SetCellCommand(*this, sheet, row, leaving.column, CellContent{}));
        }
        for (const Cell& cell : incoming)
            m_undoStack->push(new SetCellCommand(*this, sheet, row, cell.column, CellContent{true, cell}));
    }
    // The merges change inside the same macro, so one undo reverts the whole sort.
    setMerges(sheet, std::move(merges), tr("Sort"));
    m_undoStack->endMacro();
}

void Workbook::setCellInput(int sheet, int row, int column, const QString& input)
{
    CellValue value;
    QString formula;
    ParseCellInput(input, value, formula);
    setCell(sheet, row, column, value, formula);
}

void Workbook::setCachedValue(int sheet, int row, int column, const CellValue& value)
{
    // Only a stored cell with a formula takes a cached value. No undo step is pushed; the cell is
    // only recorded as edited.
    Cell* cell = m_content.sheets.at(std::size_t(sheet))->mutableCell(row, column, false);
    if (!cell || cell->formula == 0)
        return;
    cell->type = value.type;
    cell->error = value.error;
    cell->number = value.number;
    if (value.type == CellType::Text)
        cell->text = internString(value.text);
    markEdited(sheet, row, column);
}

// ---- Defined names and page setup ----

const DefinedName* Workbook::definedName(const QString& name, int sheet) const
{
    for (const DefinedName& defined : m_content.definedNames) {
        // The sheet must match exactly, so a sheet-local lookup does not find a name with another
        // sheet value.
        if (defined.sheet == sheet && defined.name.compare(name, Qt::CaseInsensitive) == 0)
            return &defined;
    }
    return nullptr;
}

void Workbook::setDefinedName(const DefinedName& name)
{
    // Letters, digits, "_", "." and "\", not starting with a digit or ".".
    static const QRegularExpression valid(QStringLiteral(R"(^[\p{L}_\\][\p{L}\p{N}_.\\]*$)"));
    // Names are at most 255 characters long.
    if (name.name.size() > 255 || !valid.match(name.name).hasMatch())
        throw SpreadsheetError(tr("\"%1\" is not a valid name.").arg(name.name));
    if (name.formula.trimmed().isEmpty())
        throw SpreadsheetError(tr("The name \"%1\" refers to nothing.").arg(name.name));
    // The sheet value -1 is accepted, as are existing sheet indices.
    if (name.sheet < -1 || name.sheet >= sheetCount())
        throw SpreadsheetError(tr("The name \"%1\" is local to a sheet that does not exist.").arg(name.name));
    // The whole list is edited as a copy, then swapped in as one undo step.
    std::vector<DefinedName> names = m_content.definedNames;
    const auto same = std::find_if(names.begin(), names.end(), [&](const DefinedName& defined) {
        return defined.sheet == name.sheet && defined.name.compare(name.name, Qt::CaseInsensitive) == 0;
    });
    if (same == names.end()) {
        names.push_back(name);
    } else if (same->formula != name.formula || same->hidden != name.hidden) {
        // The stored spelling of the name is kept; only the formula and the hidden flag change.
        same->formula = name.formula;
        same->hidden = name.hidden;
    } else {
        return;
    }
    setDefinedNames(std::move(names), tr("Define %1").arg(name.name));
}

void Workbook::removeDefinedName(const QString& name, int sheet)
{
    std::vector<DefinedName> names = m_content.definedNames;
    // erase_if returns how many were removed; with none removed there is no step.
    const auto removed = std::erase_if(names, [&](const DefinedName& defined) {
        return defined.sheet == sheet && defined.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (removed > 0)
        setDefinedNames(std::move(names), tr("Remove %1").arg(name));
}

void Workbook::setDefinedNames(std::vector<DefinedName> names, const QString& name)
{
    PushSwap(*m_undoStack, name, m_content.definedNames, std::move(names), [this] {
        m_content.definedNamesEdited = true;
        emit definedNamesChanged();
    });
}

void Workbook::setPageSetup(int sheet, const PageSetup& setup, const QString& name)
{
    Sheet& target = *m_content.sheets.at(std::size_t(sheet));
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to print.").arg(target.name()));
    const PageMargins& m = setup.margins;
    if (std::min({m.left, m.right, m.top, m.bottom, m.header, m.footer}) < 0)
        throw SpreadsheetError(tr("Margins cannot be negative."));
    if (setup.scale < 10 || setup.scale > 400)
        throw SpreadsheetError(tr("The scale must be between 10 % and 400 %."));
    if (std::min(setup.fitToWidth, setup.fitToHeight) < 0 || std::max(setup.fitToWidth, setup.fitToHeight) > 32767)
        throw SpreadsheetError(tr("The number of pages to fit to must be between 0 and 32767."));
    const auto outside = [](const std::vector<int>& breaks, int limit) {
        // A break must lie strictly inside the sheet; one at 0 or at the limit is refused.
        return std::any_of(breaks.begin(), breaks.end(), [limit](int at) { return at <= 0 || at >= limit; });
    };
    if (outside(setup.rowBreaks, MaxRows) || outside(setup.columnBreaks, MaxColumns))
        throw SpreadsheetError(tr("A page break lies outside the sheet."));
    PageSetup changed = setup;
    // Sorting and dropping duplicates make the comparison with the current setup ignore order and
    // repeats.
    for (std::vector<int>* breaks : {&changed.rowBreaks, &changed.columnBreaks}) {
        std::sort(breaks->begin(), breaks->end());
        breaks->erase(std::unique(breaks->begin(), breaks->end()), breaks->end());
    }
    if (changed == target.m_pageSetup)
        return;
    PushSwap(*m_undoStack, name, target.m_pageSetup, std::move(changed), [this, sheet, &target] {
        target.m_pageSetupEdited = true;
        emit pageSetupChanged(sheet);
    });
}

// ---- Results not recalculated ----

bool Workbook::hasStaleResult(int sheet, int row, int column) const
{
    // Marks are keyed (sheet, column, row), so each sheet's marks run column by column.
    return m_content.staleResults->count({sheet, column, row}) != 0;
}

bool Workbook::hasStaleResultIn(int sheet, const CellRange& range) const
{
    // Column by column, from the first mark at or below the range's first row.
    const StaleResults& marks = *m_content.staleResults;
    auto it = marks.lower_bound({sheet, range.firstColumn, range.firstRow});
    while (it != marks.end()) {
        const auto [markSheet, column, row] = *it;
        if (markSheet != sheet || column > range.lastColumn)
            return false;
        if (row >= range.firstRow && row <= range.lastRow)
            return true;
        // When the mark lies below the range, the search goes on at the next column's first row.
        // With rows 2 to 5 and columns 1 to 2, marks (1, 7) and (2, 3): the mark (1, 7) leads on
        // to (2, 2), which finds (2, 3).
        it = marks.lower_bound({sheet, row < range.firstRow ? column : column + 1, range.firstRow});
    }
    return false;
}

void Workbook::setStaleResult(int sheet, int row, int column, bool stale)
{
    if (hasStaleResult(sheet, row, column) == stale)
        return;
    std::shared_ptr<StaleResults>& marks = m_content.staleResults;
    // When an undo command shares the set, it is copied before the change, so that command's
    // snapshot stays as it was.
    if (marks.use_count() > 1)   // an undo command keeps these
        marks = std::make_shared<StaleResults>(*marks);
    if (stale)
        marks->insert({sheet, column, row});
    else
        marks->erase({sheet, column, row});
    emit staleResultsChanged();
}

void Workbook::restoreStaleResults(const std::shared_ptr<StaleResults>& marks)
{
    // The same set gives no signal.
    if (m_content.staleResults == marks)
        return;
    m_content.staleResults = marks;
    emit staleResultsChanged();
}

} // namespace spreadsheet
