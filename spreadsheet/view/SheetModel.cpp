/*
 * Presents one sheet of a workbook as a Qt table model and converts between the sizes the file
 * gives and screen pixels. The model offers only the used part of the sheet plus a margin, and
 * grows by inserting rows and columns as changes or views ask. It follows the workbook's signals:
 * loads and structure or layout changes rebuild it with a model reset, and cell changes become
 * dataChanged. It keeps zoomed QFonts built from the workbook's fonts, and the default font's
 * digit width is the unit of column widths. User input goes through protection checks before it
 * becomes one undoable workbook step.
 */
#include "spreadsheet/view/SheetModel.h"

#include "spreadsheet/model/SpreadsheetError.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace spreadsheet {

// What the model offers beyond the used part of a sheet.
constexpr int RowMargin = 50;
constexpr int ColumnMargin = 10;

// int() truncates rather than rounds; for example 8.43 characters at a digit width of 7 gives
// (2158.08 + 18) / 256 * 7 ≈ 59.5, so 59 pixels.
int ColumnWidthPixels(double characters, int digitWidth)
{
    // The file format's own conversion: characters of the digit width, rounded to 1/256.
    return int((256 * characters + std::trunc(128.0 / digitWidth)) / 256 * digitWidth);
}

// Points are 1/72 inch and the screen is taken as 96 dpi, so 15 points round to 20 pixels.
int RowHeightPixels(double points)
{
    return int(std::lround(points * 96 / 72));
}

double ColumnWidthCharacters(int pixels, int digitWidth)
{
    // Half a pixel more, so that converting back gives `pixels` despite rounding.
    return std::max(0.0, ((pixels + 0.5) * 256 / digitWidth - std::trunc(128.0 / digitWidth)) / 256);
}

// Negative pixel counts give 0 points.
double RowHeightPoints(int pixels)
{
    return std::max(0, pixels) * 72.0 / 96;
}

SheetModel::SheetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Only the connections from the old workbook to this model are dropped; the new workbook is
// dereferenced below, so it must not be null.
void SheetModel::setWorkbook(Workbook* workbook)
{
    if (m_workbook)
        disconnect(m_workbook, nullptr, this, nullptr);
    m_workbook = workbook;
    connect(workbook, &Workbook::cellsChanged, this, &SheetModel::onCellsChanged);
    // A load shows the active sheet, a structure change keeps the sheet index (resetToSheet clamps
    // it), and a layout change resets only when it concerns the sheet shown.
    connect(workbook, &Workbook::workbookReset, this, [this] { resetToSheet(m_workbook->activeSheet()); });
    connect(workbook, &Workbook::structureChanged, this, [this] { resetToSheet(m_sheet); });
    connect(workbook, &Workbook::layoutChanged, this, [this](int changed) {
        if (changed == m_sheet)
            resetToSheet(m_sheet);
    });
    resetToSheet(workbook->activeSheet());
}

void SheetModel::setSheet(int sheet)
{
    // The same sheet or an index outside the workbook leaves the model unchanged.
    if (sheet != m_sheet && sheet >= 0 && sheet < m_workbook->sheetCount())
        resetToSheet(sheet);
}

void SheetModel::resetToSheet(int sheet)
{
    beginResetModel();
    // Fonts are rebuilt inside the reset so that views re-read them together with the new extent
    // and zoom.
    m_sheet = std::clamp(sheet, 0, m_workbook->sheetCount() - 1);
    buildFonts();
    // The used cells, merged ranges, frozen panes and rows with properties, and a margin.
    const Sheet& shown = currentSheet();
    const CellRange used = shown.usedRange();
    // Example: a used range ending at row index 9 with 3 frozen rows gives 10 rows, and the margin
    // makes 60, capped at MaxRows.
    int rows = std::max(used.lastRow + 1, shown.frozenRows());
    int columns = std::max(used.lastColumn + 1, shown.frozenColumns());
    for (const CellRange& merge : shown.mergedRanges()) {
        rows = std::max(rows, merge.lastRow + 1);
        columns = std::max(columns, merge.lastColumn + 1);
    }
    if (!shown.rows().empty())
        rows = std::max(rows, shown.rows().back().index + 1);
    m_rows = std::min(rows + RowMargin, MaxRows);
    m_columns = std::min(columns + ColumnMargin, MaxColumns);
    endResetModel();
}

QFont ToQFont(const Font& font)
{
    QFont qfont;
    // An empty name or a size of 0 or less keeps QFont's default family or size.
    if (!font.name.isEmpty())
        qfont.setFamily(font.name);
    if (font.size > 0)
        qfont.setPointSizeF(font.size);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    return qfont;
}

int DigitWidthPixels(const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    // At least 1, because column width conversions divide by this width.
    return std::max(1, int(std::lround(widest)));
}

void SheetModel::buildFonts()
{
    m_fonts.clear();
    for (const Font& font : m_workbook->fonts())
        m_fonts.push_back(zoomed(ToQFont(font)));
    // Keeps at least one font so that front() is always valid for the fallback and the digit
    // width.
    if (m_fonts.empty())
        m_fonts.emplace_back();
    m_digitWidth = DigitWidthPixels(m_fonts.front());
}

QFont SheetModel::zoomed(QFont font) const
{
    // Scales the point size by the zoom: 11 points at 150% become 16.5.
    font.setPointSizeF(font.pointSizeF() * m_zoom / 100);
    return font;
}

void SheetModel::setZoom(int percent)
{
    // Values outside 10-400 are clamped; a reset follows only on an actual change, so fonts and
    // sizes are rebuilt once.
    percent = std::clamp(percent, 10, 400);
    if (percent != m_zoom) {
        m_zoom = percent;
        resetToSheet(m_sheet);
    }
}

const QFont& SheetModel::font(int index) const
{
    // Fonts that edits added since the workbook was shown are made when first asked for.
    const std::vector<Font>& fonts = m_workbook->fonts();
    // m_fonts is mutable so that this const accessor can extend the cache; an invalid index falls
    // back to the first font.
    while (m_fonts.size() < fonts.size())
        m_fonts.push_back(zoomed(ToQFont(fonts[m_fonts.size()])));
    return index >= 0 && std::size_t(index) < m_fonts.size() ? m_fonts[std::size_t(index)] : m_fonts.front();
}

double SheetModel::fittingColumnWidth(int column) const
{
    // Text gets a margin of a few pixels on each side when painted.
    constexpr int kMargins = 8;
    const Sheet& shown = currentSheet();
    int widest = -1;
    // Only rows that have a record are visited. Missing cells, merged cells, hidden rows and empty
    // text are skipped; a multi-line text counts its widest line.
    for (const Row& row : shown.rows()) {
        const Cell* cell = shown.cell(row.index, column);
        if (!cell || shown.mergedRangeAt(row.index, column) || shown.isRowHidden(row.index))
            continue;
        const QString text = m_workbook->displayText(m_sheet, row.index, column);
        if (text.isEmpty())
            continue;
        const CellFormat& format = m_workbook->cellFormat(m_sheet, row.index, column);
        int width = 0;
        for (const QString& line : text.split(u'\n'))
            width = std::max(width, QFontMetrics(font(format.font)).horizontalAdvance(line));
        // Each indent level adds three digit widths: a text of 50 px with indent 1 at digit width
        // 7 needs 50 + 8 + 21 = 79 px.
        widest = std::max(widest, width + kMargins + format.alignment.indent * 3 * m_digitWidth);
    }
    return widest < 0 ? -1 : ColumnWidthCharacters(widest, m_digitWidth);
}

double SheetModel::fittingRowHeight(int row) const
{
    constexpr int kMargins = 2;
    constexpr int kUnbounded = 1 << 24;
    const Sheet& shown = currentSheet();
    const Row* properties = shown.row(row);
    // A row without a record has no cells, so nothing fits it.
    if (!properties)
        return -1;
    int tallest = -1;
    for (const Cell& cell : properties->cells) {
        if (shown.mergedRangeAt(row, cell.column))
            continue;
        const QString text = m_workbook->displayText(m_sheet, row, cell.column);
        const CellFormat& format = m_workbook->cellFormat(m_sheet, row, cell.column);
        const QFontMetrics metrics(font(format.font));
        if (text.isEmpty()) {
            // An empty cell still needs one line of its font's height.
            tallest = std::max(tallest, metrics.height() + kMargins);
            continue;
        }
        // Wrapped text takes the lines it needs in its column's width.
        const int width = format.alignment.wrapText
                              ? ColumnWidthPixels(shown.columnWidth(cell.column), m_digitWidth) - 6
                              : kUnbounded;
        // Unwrapped text gets an unbounded width, so its height is one line per line break.
        // Wrapped text breaks within the column's width less 6 px, clamped to at least 1 px.
        const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(width, 1), kUnbounded),
                                                  format.alignment.wrapText ? Qt::TextWordWrap : 0, text);
        tallest = std::max(tallest, needed.height() + kMargins);
    }
    // Converted at the current zoom, so the height is in the sheet's unzoomed points.
    return tallest < 0 ? -1 : rowHeightPoints(tallest);
}

void SheetModel::ensureExtent(int rows, int columns)
{
    // Only ever grows; growing uses row and column insertion signals rather than a model reset.
    rows = std::min(rows, MaxRows);
    columns = std::min(columns, MaxColumns);
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    }
}

void SheetModel::onCellsChanged(int sheet, const CellRange& range)
{
    if (sheet != m_sheet || range.isEmpty())
        return;
    // Keeps the full margin beyond the changed cells, so that editing near the end leaves room to
    // move on.
    ensureExtent(range.lastRow + 1 + RowMargin, range.lastColumn + 1 + ColumnMargin);
    emit dataChanged(index(range.firstRow, range.firstColumn), index(range.lastRow, range.lastColumn),
                     {Qt::DisplayRole, Qt::EditRole});
}

bool SheetModel::setCellInputs(const std::vector<CellInput>& inputs)
{
    // A chart sheet takes no input, which counts as success with nothing done.
    if (!currentSheet().isWorksheet())
        return true;
    std::vector<CellInput> changes;
    for (const CellInput& input : inputs) {
        if (input.row >= 0 && input.row < MaxRows && input.column >= 0 && input.column < MaxColumns
            && m_workbook->cellInput(m_sheet, input.row, input.column) != input.input)
            changes.push_back(input);
    }
    if (changes.empty())
        return true;
    // All changes are checked before any is applied, so a refused cell leaves the whole batch
    // unapplied.
    for (const CellInput& change : changes) {
        if (!mayEdit(change.row, change.column))
            return false;
    }
    try {
        m_workbook->setCellInputs(m_sheet, changes, tr("Edit %1 cells").arg(changes.size()));
    } catch (const SpreadsheetError& error) {
        emit editRefused(error.message());
        return false;
    }
    emit cellEdited();
    return true;
}

bool SheetModel::mayEdit(int row, int column)
{
    try {
        // Checks a one-cell range; the workbook throws when the cell is locked on a protected
        // sheet.
        m_workbook->checkUnprotected(m_sheet, {row, column, row, column});
        return true;
    } catch (const SpreadsheetError& error) {
        emit editRefused(error.message());
        return false;
    }
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: return m_workbook->displayText(m_sheet, index.row(), index.column());
    case Qt::EditRole: return m_workbook->cellInput(m_sheet, index.row(), index.column());
    default: return {};
    }
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // The value goes through setCellInputs, so it takes the same filtering, protection checks and
    // undo step as batch input.
    setCellInputs({{index.row(), index.column(), value.toString()}});
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Cells are editable only with a workbook and on a worksheet.
    return m_workbook && currentSheet().isWorksheet() ? flags | Qt::ItemIsEditable : flags;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Columns show their letters from ColumnName, and rows are numbered from 1.
    return orientation == Qt::Horizontal ? ColumnName(section) : QString::number(section + 1);
}

} // namespace spreadsheet
