/*
 * Exposes one sheet of a Workbook to Qt views as a flat table whose size is the sheet's used
 * extent plus a margin, grown on demand by ensureExtent up to MaxRows by MaxColumns. resetToSheet
 * recomputes that extent and rebuilds the cached QFonts and the digit width used for column sizes.
 * Edits from the view or the grid arrive through setCellInputs, which writes them into the
 * workbook under one undo step. The workbook's change signals come back in through onCellsChanged
 * as dataChanged notifications.
 */
#include "platform/spreadsheet/SheetModel.h"

#include <QFontMetricsF>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace spreadsheet {

// What the model offers beyond the used part of a sheet.
constexpr int RowMargin = 50;
// The margins keep some empty rows and columns beyond the used part, so there is room to type past
// it.
constexpr int ColumnMargin = 10;

// For example, 8.43 characters with a 7-pixel digit gives (2158.08 + 18) / 256 * 7 = 59.5,
// truncated to 59 pixels.
int ColumnWidthPixels(double characters, int digitWidth)
{
    // The file format's own conversion: characters of the digit width, rounded to 1/256.
    return int((256 * characters + std::trunc(128.0 / digitWidth)) / 256 * digitWidth);
}

int RowHeightPixels(double points)
{
    // Points to pixels at 96 pixels per inch; for example, 15 points becomes 20 pixels.
    return int(std::lround(points * 96 / 72));
}

SheetModel::SheetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void SheetModel::setWorkbook(Workbook* workbook)
{
    // Only the connections from the old workbook to this model are removed.
    if (m_workbook)
        disconnect(m_workbook, nullptr, this, nullptr);
    m_workbook = workbook;
    connect(workbook, &Workbook::cellsChanged, this, &SheetModel::onCellsChanged);
    connect(workbook, &Workbook::workbookReset, this, [this] { resetToSheet(m_workbook->activeSheet()); });
    resetToSheet(workbook->activeSheet());
}

void SheetModel::setSheet(int sheet)
{
    // The same sheet or an index out of range is ignored, so no needless reset happens.
    if (sheet != m_sheet && sheet >= 0 && sheet < m_workbook->sheetCount())
        resetToSheet(sheet);
}

void SheetModel::resetToSheet(int sheet)
{
    beginResetModel();
    m_sheet = std::clamp(sheet, 0, m_workbook->sheetCount() - 1);
    // The fonts are rebuilt inside the reset, before anything counts the extent, because the digit
    // width they give sets the column widths the views apply.
    buildFonts();
    // The used cells, merged ranges, frozen panes and rows with properties, and a margin.
    const Sheet& shown = currentSheet();
    const CellRange used = shown.usedRange();
    int rows = std::max(used.lastRow + 1, shown.frozenRows());
    int columns = std::max(used.lastColumn + 1, shown.frozenColumns());
    for (const CellRange& merge : shown.mergedRanges()) {
        rows = std::max(rows, merge.lastRow + 1);
        columns = std::max(columns, merge.lastColumn + 1);
    }
    // The sheet's last row with properties also counts: a hidden or sized row beyond the used
    // cells still needs a section.
    if (!shown.rows().empty())
        rows = std::max(rows, shown.rows().back().index + 1);
    // The margin is added after taking the largest extent, and the total is capped. For example,
    // used cells up to row 119 give 120 + 50 = 170 rows.
    m_rows = std::min(rows + RowMargin, MaxRows);
    m_columns = std::min(columns + ColumnMargin, MaxColumns);
    endResetModel();
}

namespace {

QFont ToQFont(const Font& font)
{
    QFont qfont;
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

} // namespace

void SheetModel::buildFonts()
{
    m_fonts.clear();
    for (const Font& font : m_workbook->fonts())
        m_fonts.push_back(ToQFont(font));
    // With no fonts in the workbook a default QFont stands in, so font() and the digit width
    // always have a first font.
    if (m_fonts.empty())
        m_fonts.emplace_back();
    const QFontMetricsF metrics(m_fonts.front());
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    // The digit width is the widest digit of the first font, and at least 1, since
    // ColumnWidthPixels divides by it.
    m_digitWidth = std::max(1, int(std::lround(widest)));
}

const QFont& SheetModel::font(int index) const
{
    // Fonts that edits added since the workbook was shown are made when first asked for.
    const std::vector<Font>& fonts = m_workbook->fonts();
    while (m_fonts.size() < fonts.size())
        m_fonts.push_back(ToQFont(fonts[m_fonts.size()]));
    // An index out of range falls back to the first font.
    return index >= 0 && std::size_t(index) < m_fonts.size() ? m_fonts[std::size_t(index)] : m_fonts.front();
}

void SheetModel::ensureExtent(int rows, int columns)
{
    rows = std::min(rows, MaxRows);
    columns = std::min(columns, MaxColumns);
    // The extent only grows here. The insert notifications let the grid apply the sheet's sizes to
    // the new sections.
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
    // An edit near the edge grows the table so that the margin stays beyond the changed range.
    ensureExtent(range.lastRow + 1 + RowMargin, range.lastColumn + 1 + ColumnMargin);
    emit dataChanged(index(range.firstRow, range.firstColumn), index(range.lastRow, range.lastColumn),
                     {Qt::DisplayRole, Qt::EditRole});
}

void SheetModel::setCellInputs(const std::vector<CellInput>& inputs)
{
    if (!currentSheet().isWorksheet())
        return;
    // Only inputs inside the sheet's limits that differ from the current input are kept. The
    // pointers stay valid because inputs is not changed during the call.
    std::vector<const CellInput*> changes;
    for (const CellInput& input : inputs) {
        if (input.row >= 0 && input.row < MaxRows && input.column >= 0 && input.column < MaxColumns
            && m_workbook->cellInput(m_sheet, input.row, input.column) != input.input)
            changes.push_back(&input);
    }
    if (changes.empty())
        return;
    QUndoStack& undo = *m_workbook->undoStack();
    // Several changes form one macro, so a single undo reverts a whole paste or clear.
    if (changes.size() > 1)
        undo.beginMacro(tr("Edit %1 cells").arg(changes.size()));
    for (const CellInput* change : changes)
        m_workbook->setCellInput(m_sheet, change->row, change->column, change->input);
    if (changes.size() > 1)
        undo.endMacro();
    emit cellEdited();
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
    // A valid edit reports success even when setCellInputs finds nothing to change.
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCellInputs({{index.row(), index.column(), value.toString()}});
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Cells are editable only while a workbook is set and the shown sheet is a worksheet, the same
    // test setCellInputs applies.
    return m_workbook && currentSheet().isWorksheet() ? flags | Qt::ItemIsEditable : flags;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Columns are named by ColumnName; rows are numbered from 1.
    return orientation == Qt::Horizontal ? ColumnName(section) : QString::number(section + 1);
}

} // namespace spreadsheet
