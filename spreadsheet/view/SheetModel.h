#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QPointer>

#include <vector>

namespace spreadsheet {

// Sizes in pixels at 96 dpi: a column width in characters of the digit width (as the
// file gives it, padding included) and a row height in points.
int ColumnWidthPixels(double characters, int digitWidth);
int RowHeightPixels(double points);
// The other way round: the width and height that those take in pixels.
double ColumnWidthCharacters(int pixels, int digitWidth);
double RowHeightPoints(int pixels);

// One sheet of a workbook as a Qt table model: DisplayRole is the cell's text as its
// number format shows it, EditRole what an editor shows and takes (Workbook::cellInput).
// The headers are the column letters and the row numbers.
//
// The model does not offer all 1 048 576 rows and 16 384 columns at once (a header holds
// every section it has): it offers the used part of the sheet and a margin, and a view
// grows it with ensureExtent() as the user scrolls or moves towards its end.
class SheetModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SheetModel(QObject* parent = nullptr);

    // The workbook shown (not owned); the model follows its edits and loads.
    void setWorkbook(Workbook* workbook);
    Workbook* workbook() const { return m_workbook; }
    // The sheet shown, by index; a load shows the workbook's active sheet.
    void setSheet(int sheet);
    int sheet() const { return m_sheet; }
    const Sheet& currentSheet() const { return m_workbook->sheet(m_sheet); }

    // Offers at least `rows` rows and `columns` columns (within the sheet's limits).
    void ensureExtent(int rows, int columns);

    // Sets cells from what the user typed, as one undoable step, and emits cellEdited()
    // when that changed anything. Cells outside the sheet and inputs equal to the cell's
    // current one are left out; a sheet without cells (a chart sheet) takes no input.
    // An input for a locked cell of a protected sheet changes nothing and is refused, and
    // so are inputs that change part of an array formula (see Workbook::setCellInputs):
    // false then, after emitting editRefused().
    bool setCellInputs(const std::vector<CellInput>& inputs);
    // Whether the cell may be edited; when it is locked on a protected sheet, false after
    // emitting editRefused().
    bool mayEdit(int row, int column);

    // The workbook's font `index` (Workbook::fonts()) as a QFont; the default font for
    // an index that is none.
    const QFont& font(int index) const;
    // The zoom in percent (10-400): fonts, widths and heights are that much of their size.
    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    // A row height in points on the screen at the zoom, in pixels, and back.
    int rowHeightPixels(double points) const { return RowHeightPixels(points * m_zoom / 100); }
    double rowHeightPoints(int pixels) const { return RowHeightPoints(pixels) * 100 / m_zoom; }

    // The width of the default font's widest digit at the zoom, in pixels: the unit of
    // column widths.
    int digitWidth() const { return m_digitWidth; }
    // The width in characters and the height in points that fit what a column's or a
    // row's cells show (merged cells left out); -1 when they show nothing.
    double fittingColumnWidth(int column) const;
    double fittingRowHeight(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The user changed cells (through setData or setCellInputs).
    void cellEdited();
    // An edit was refused, for `reason` (the cell is locked on a protected sheet).
    void editRefused(const QString& reason);

private:
    void resetToSheet(int sheet);
    void onCellsChanged(int sheet, const CellRange& range);
    void buildFonts();
    QFont zoomed(QFont font) const;

    QPointer<Workbook> m_workbook;
    int m_sheet = 0;
    int m_rows = 0;
    int m_columns = 0;
    mutable std::vector<QFont> m_fonts;
    int m_digitWidth = 7;
    int m_zoom = 100;
};


// A font of the workbook as a QFont, and the width of its widest digit in pixels on the
// screen: the default font's is the unit of column widths.
QFont ToQFont(const Font& font);
int DigitWidthPixels(const QFont& font);

} // namespace spreadsheet
