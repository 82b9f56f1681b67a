#pragma once

#include "spreadsheet/model/CellFormat.h"
#include "spreadsheet/model/CellValue.h"
#include "spreadsheet/model/ConditionalRule.h"
#include "spreadsheet/model/FormulaText.h"
#include "spreadsheet/model/SheetContent.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class QUndoStack;

// The workbook model behind the spreadsheet control: what a view shows and edits and what
// an xlsx file holds of it, its sheets and their cells. Its parts are in CellValue.h,
// CellFormat.h, SheetContent.h and ConditionalRule.h. Rows and columns are 0-based here
// (A1 is row 0, column 0); the file's "A1" references are converted on reading and writing.
//
// Everything an xlsx file holds that the model does not (charts, pictures, themes,
// pivot tables, unknown markup, ...) stays in the original container that the workbook
// keeps, and saving carries it through unchanged (see XlsxFile.h).

namespace spreadsheet {

class SpreadsheetError;

// The kinds of workbook file, which their extensions name: a workbook (.xlsx), one with
// macros (.xlsm), and the templates of both (.xltx, .xltm). They hold the same parts but
// for the macros and their main part's content type.
enum class FileFormat : std::uint8_t { Workbook, MacroWorkbook, Template, MacroTemplate };
// The format of a file by its extension, any case; raises a SpreadsheetError
// "Unsupported spreadsheet file format (.xls)" for any other.
FileFormat FileFormatOf(const QString& path);
inline bool KeepsMacros(FileFormat format)
{
    return format == FileFormat::MacroWorkbook || format == FileFormat::MacroTemplate;
}

struct ConditionalStatistics;
struct OutlineGroup;

// The compact form in which a sheet stores a cell (24 bytes). Text and formulas are
// indexes into the workbook's pools; use Workbook's accessors rather than these fields.
struct Cell {
    std::uint16_t column = 0;
    CellType type = CellType::Empty;
    CellError error = CellError::Null;
    std::uint32_t format = 0;  // CellFormat index
    std::uint32_t formula = 0; // 1 + index into the formula pool; 0: no formula
    union {
        double number = 0;     // Number, Boolean
        std::uint32_t text;    // Text: index into the string pool
    };
};

// A row: its properties and its cells, sorted by column.
struct Row {
    int index = 0;
    double height = -1;        // in points; <0: default
    bool hidden = false;
    bool customHeight = false;
    int outlineLevel = 0;      // how many groups hold it, 0-7
    bool collapsed = false;    // the group below it is collapsed
    std::vector<Cell> cells;
};

class Sheet {
public:
    const QString& name() const { return m_name; }
    SheetState state() const { return m_state; }

    // The smallest range holding every non-empty cell; empty when there is none.
    CellRange usedRange() const;
    // The cell at (row, column), or null when it has never been set. Fast: two binary
    // searches, for painting.
    const Cell* cell(int row, int column) const;
    // The rows that have cells or properties, sorted by index.
    const std::vector<Row>& rows() const { return m_rows; }
    // The row's properties, or null when it has the default ones.
    const Row* row(int row) const;

    // Sizes: a column width in characters, a row height in points (see ColumnSpan, Row).
    double defaultColumnWidth() const { return m_defaultColumnWidth; }
    double defaultRowHeight() const { return m_defaultRowHeight; }
    double columnWidth(int column) const;      // the default when the column has none
    double rowHeight(int row) const;
    bool isColumnHidden(int column) const;
    bool isRowHidden(int row) const;
    const std::vector<ColumnSpan>& columns() const { return m_columns; }

    const std::vector<CellRange>& mergedRanges() const { return m_merges; }
    // The merged range that covers the cell, or null.
    const CellRange* mergedRangeAt(int row, int column) const;
    const PageSetup& pageSetup() const { return m_pageSetup; }
    // Frozen rows above and columns left of the scrolling part (0 and 0: nothing frozen).
    int frozenRows() const { return m_frozenRows; }
    int frozenColumns() const { return m_frozenColumns; }
    const std::vector<Hyperlink>& hyperlinks() const { return m_hyperlinks; }
    const std::vector<Comment>& comments() const { return m_comments; }
    // The comment or link on a cell, or null.
    const Comment* commentAt(int row, int column) const;
    const Hyperlink* hyperlinkAt(int row, int column) const;
    const SheetProtection& protection() const { return m_protection; }
    const std::vector<Picture>& pictures() const { return m_pictures; }
    // The conditional formats, by priority (see ConditionalFormat.h for what they give).
    const std::vector<ConditionalFormat>& conditionalFormats() const { return m_conditionalFormats; }
    bool showGridLines() const { return m_showGridLines; }
    // False for chart sheets and other sheets without cells, which cannot be edited.
    bool isWorksheet() const { return m_isWorksheet; }

private:
    friend class Workbook;
    friend class XlsxReader;
    friend class XlsxWriter;

    Cell* mutableCell(int row, int column, bool create);
    // Moves the sheet's cells, sizes and markup as `change` moves its rows or columns.
    void moveContent(const RowColumnChange& change);

    QString m_name;
    SheetState m_state = SheetState::Visible;
    std::vector<Row> m_rows;
    std::vector<ColumnSpan> m_columns;          // sorted, not overlapping
    double m_defaultColumnWidth = 8.43;
    double m_defaultRowHeight = 15;
    std::vector<CellRange> m_merges;
    int m_frozenRows = 0;
    int m_frozenColumns = 0;
    bool m_showGridLines = true;
    bool m_isWorksheet = true;
    std::vector<Hyperlink> m_hyperlinks;
    std::vector<Comment> m_comments;
    SheetProtection m_protection;
    std::vector<Picture> m_pictures;
    std::vector<ConditionalFormat> m_conditionalFormats;
    // What the rules compute over their ranges, made when first painted and dropped when
    // the rules or their cells change; and the values of their formulas that are the same
    // in every cell (by the formula and the cell it is written for), dropped when any cell
    // or name changes. The workbook drops them, their evaluation makes them.
    friend struct ConditionalStatistics;
    mutable std::shared_ptr<const ConditionalStatistics> m_conditionalStatistics;
    mutable QHash<QString, CellValue> m_conditionalFormulaValues;
    // What edits changed of the sheet's comments, links, protection and pictures, which
    // saving writes anew.
    struct MarkupEdits {
        bool comments = false, hyperlinks = false, protection = false, pictures = false;
        bool conditionalFormats = false;
        bool any() const { return comments || hyperlinks || protection || pictures || conditionalFormats; }
    } m_markupEdits;
    // Where the sheet is in the container ("xl/worksheets/sheet1.xml") and the cells
    // edited since it was loaded, which saving rewrites in that part.
    QString m_partName;
    std::vector<std::pair<int, int>> m_editedCells;
    bool m_mergesEdited = false;
    // The rows and columns inserted and deleted since it was loaded, in order: saving
    // moves what the part holds as they moved the model.
    std::vector<RowColumnChange> m_rowColumnChanges;
    PageSetup m_pageSetup;
    bool m_pageSetupEdited = false;
    // Row heights, column widths, hidden rows and columns and frozen panes that edits
    // changed: the rows whose properties saving writes anew, and whether the columns'
    // and the view's are.
    std::vector<int> m_rowsWithEditedLayout;   // sorted
    bool m_columnsEdited = false;
    bool m_frozenPanesEdited = false;
};

enum class SortOrder : std::uint8_t { Ascending, Descending };

// ---- The workbook ------------------------------------------------------------------

class Workbook final : public QObject {
    Q_OBJECT

public:
    // An empty workbook with the one sheet "Sheet1".
    explicit Workbook(QObject* parent = nullptr);
    ~Workbook() override;

    // Replaces the workbook by an empty one with the one sheet "Sheet1", as a load does:
    // clears the undo stack and emits workbookReset(). Files are loaded and saved by
    // WorkbookFile.h.
    void newWorkbook();
    // The format of what was loaded, by its main part's content type, and whether it
    // holds macros (which a save as .xlsx or .xltx leaves out).
    FileFormat fileFormat() const { return m_content.format; }
    bool hasMacros() const { return !m_content.macroPart.isEmpty(); }

    // Sheets, in their tab order.
    int sheetCount() const { return int(m_content.sheets.size()); }
    const Sheet& sheet(int index) const { return *m_content.sheets.at(std::size_t(index)); }
    // The sheet's index, or -1.
    int sheetIndex(const QString& name) const;
    int activeSheet() const { return m_content.activeSheet; }

    // ---- Sheets (each change one undoable step; all raise a SpreadsheetError while the
    // structure is protected, see checkStructureEditable) ----

    // Inserts an empty worksheet before `before` (sheetCount(): after the last), named
    // "SheetN" with the first N no sheet has; returns its index.
    int insertSheet(int before);
    // Deletes a sheet; refused for the last visible one. Formulas of other sheets and
    // defined names that refer to it get #REF! in place of its name ("=#REF!A1"); names
    // local to it go.
    void deleteSheet(int sheet);
    // Hides or shows a sheet; hiding the last visible one is refused.
    void setSheetHidden(int sheet, bool hidden);

    // ---- Reading cells (all take a sheet index and 0-based row and column) ----

    // The value: the constant, or a formula's cached result.
    CellValue value(int sheet, int row, int column) const;
    // The formula without its leading "=" (shared formulas expanded for this cell), or ""
    // when the cell holds none.
    QString formula(int sheet, int row, int column) const;
    // The text of the formula `id` (a Cell's `formula`) as written for the cell (row,
    // column) it was written for; other cells that share it move its references. An id
    // keeps its text until the workbook is reloaded or its structure changes.
    QString formulaSource(std::uint32_t id, int& row, int& column) const;
    // The cells that the cell's formula fills when it is an array formula or a data table
    // ("{=A1:A3*2}" over B1:B3): each of them holds the formula, as written for the
    // first, and shows its element of the result. Empty for any other cell.
    CellRange formulaRange(int sheet, int row, int column) const;
    // Whether that formula is a data table, which the file defines (its text names the
    // input cells, "TABLE(B1,)") and our calculation does not evaluate.
    bool isDataTable(int sheet, int row, int column) const;
    bool hasFormula(int sheet, int row, int column) const;
    // The text with its runs, for a Text cell whose text has runs (otherwise no runs).
    RichText richText(int sheet, int row, int column) const;
    // What an editor shows for the cell: "=formula", the value as typed ("12.5", "TRUE",
    // text), "" for an empty cell. setCellInput(cellInput(...)) changes nothing.
    QString cellInput(int sheet, int row, int column) const;
    // The value as the cell's number format renders it (see FormatCellValue).
    QString displayText(int sheet, int row, int column) const;
    // The cell's format (index 0, the default, for cells that have none).
    const CellFormat& cellFormat(int sheet, int row, int column) const;

    // ---- Styles ----
    const std::vector<CellFormat>& cellFormats() const { return m_content.cellFormats; }
    const std::vector<Font>& fonts() const { return m_content.fonts; }
    const std::vector<Fill>& fills() const { return m_content.fills; }
    const std::vector<Border>& borders() const { return m_content.borders; }
    // The format code of a number format id: the file's own codes and the built-in ones
    // (0 "General", 14 "m/d/yyyy", ...); "General" for an unknown id.
    QString numberFormatCode(int id) const;
    // Whether dates count from 1904-01-01 rather than 1900-01-00.
    bool uses1904Dates() const { return m_content.date1904; }

    const std::vector<DefinedName>& definedNames() const { return m_content.definedNames; }
    // The name local to `sheet` (-1: of the whole workbook), compared without case; null
    // when there is none.
    const DefinedName* definedName(const QString& name, int sheet) const;

    // ---- Editing: every change is an undoable command on undoStack() ----

    // Sets a cell from what the user typed, as a spreadsheet reads it: "" clears the
    // value, "=..." is a formula (its cached value is cleared until calculation),
    // a number ("12", "-1.5e3", "12%" as 0.12) a number, "TRUE"/"FALSE" (any case) a
    // boolean, a #-code an error, a leading "'" forces the rest to be text, anything
    // else is text. The cell keeps its format.
    // Raises a SpreadsheetError for a sheet that is no worksheet or a cell outside the
    // limits.
    void setCellInput(int sheet, int row, int column, const QString& input);
    // Sets a cell's value and formula (formula without "=", "" for none).
    // An array formula or a data table over several cells changes only as a whole: an edit
    // of one of its cells alone raises a SpreadsheetError naming its cells (clear or
    // replace all of them together, with setCellInputs, or enter it anew with
    // setArrayFormula).
    void setCell(int sheet, int row, int column, const CellValue& value,
                 const QString& formula = {});
    // Sets cells from what the user typed, as one undoable step named `name`. Inputs that
    // cover all the cells of an array formula or a data table replace it, each cell taking
    // its own input; inputs that cover only part of one are refused as setCell refuses
    // them, before anything changes.
    void setCellInputs(int sheet, const std::vector<CellInput>& inputs, const QString& name);
    // Enters `formula` (without "=") as an array formula over `range`, as one undoable
    // step: each cell of the range holds it and shows its element of the result (see
    // Calculator). Array formulas and data tables that the range reaches into must lie in
    // it, and are replaced; raises a SpreadsheetError otherwise, for an empty formula, a
    // locked cell of a protected sheet, a range of more than a million cells or a sheet
    // that is no worksheet.
    void setArrayFormula(int sheet, const CellRange& range, const QString& formula);
    // Empties the array formulas and data tables in `area` (their cells keep their
    // formats), so that its cells take content of their own, as part of the caller's
    // undoable step; raises the SpreadsheetError of setCell, changing nothing, when one
    // reaches out of `area`.
    void clearFormulaRanges(int sheet, const CellRange& area);
    // Sets the cached value of a formula cell without an undo step (the calculation
    // engine's results follow the edit that caused them). Emits cellsChanged.
    void setCachedValue(int sheet, int row, int column, const CellValue& value);

    // ---- Results not recalculated ----
    // A formula's cached value is stale when the calculation (Calculator) could not
    // evaluate the formula after what it reads changed, or evaluated it from a stale value.
    // The calculation marks such cells without an undo step, as it sets their values;
    // undo and redo bring back the marks of the values they restore.

    bool hasStaleResult(int sheet, int row, int column) const;
    // Whether a cell of the range has one.
    bool hasStaleResultIn(int sheet, const CellRange& range) const;
    bool hasStaleResults() const { return !m_content.staleResults->empty(); }
    // Emits staleResultsChanged when that changes the mark.
    void setStaleResult(int sheet, int row, int column, bool stale);
    // Whether the file asks for every formula to be recalculated on load: its cached
    // values may be stale.
    bool asksForFullCalculation() const { return m_content.fullCalculationOnLoad; }

    // ---- Formats ----
    // The format of a cell with its font, fill and border; the format of a cell without one.
    FormatParts formatParts(int sheet, int row, int column) const;
    FormatParts defaultFormat() const { return partsOf(m_content.cellFormats.front()); }
    // Changes the format of each cell of `range` with `change`, which also learns on which
    // edges of the range the cell lies, as one undoable step named `name`; cells without
    // content get one that holds only the format. A range beyond the sheet's used cells
    // (whole rows or columns) changes the used cells in it. Raises a SpreadsheetError for
    // a sheet that is no worksheet.
    void changeFormat(int sheet, const CellRange& range, const QString& name, const FormatChange& change);

    // ---- Cells by value, and moved cells (copy, cut and paste) ----
    // A cell as CellData; one that does not exist has the default format.
    CellData cellData(int sheet, int row, int column) const;
    // Gives a cell `data` as one undoable step, and raises as setCell does. Its number
    // format is found by its code (see numberFormatId). A cell of an array formula or a
    // data table keeps its place in it, taking only the format, while `data` has the
    // cell's formula and formulaRange as cellData gives them.
    void setCellData(int sheet, int row, int column, const CellData& data);
    // The id of the number format `code`: a built-in one, the file's own, or a new one
    // added for it, which saving writes into the file.
    int numberFormatId(const QString& code);
    // Moves the cells of `from` of a sheet, with their formats, merges and comments, to a
    // rectangle of the same size at (toRow, toColumn) of `toSheet`, as one undoable step;
    // the cells left behind are empty. References to the moved cells follow them, in the
    // formulas of every sheet and in defined names; those to the cells that the move
    // overwrote become #REF!. Raises a SpreadsheetError, changing nothing, when the
    // rectangle does not fit on the sheet, for locked cells of a protected sheet at either
    // end, for a merge across the edge of `from`, for part of an array formula or data
    // table at either end, for a data table among the moved cells or reading them (which
    // stays where its file defines it), and for a sheet that is no worksheet. Emits
    // structureChanged, and so do its undo and redo.
    void moveCells(int fromSheet, const CellRange& from, int toSheet, int toRow, int toColumn);

    // ---- Merged cells ----
    // Merges `range` into one cell shown as its top-left one; merges it overlaps are
    // undone first. The other cells keep their content, hidden under the merge. Unmerging
    // undoes every merge that overlaps `range`. Each is one undoable step; a range of one
    // cell merges nothing.
    void mergeCells(int sheet, const CellRange& range);
    void unmergeCells(int sheet, const CellRange& range);

    // ---- Sizes, hidden rows and columns, frozen panes ----
    // Each changes rows or columns first..last of a sheet as one undoable step. Heights are
    // in points, widths in characters of the default font's digit; a negative one gives
    // them back their default size.
    void setRowHeights(int sheet, int first, int last, double points);
    void setColumnWidths(int sheet, int first, int last, double characters);
    void setRowsHidden(int sheet, int first, int last, bool hidden);
    void setColumnsHidden(int sheet, int first, int last, bool hidden);
    // Groups rows or columns first..last one level deeper (outline levels up to 7), or
    // ungroups them one level. Grouping rows already 7 deep raises a SpreadsheetError.
    void groupRows(int sheet, int first, int last, bool group);
    void groupColumns(int sheet, int first, int last, bool group);
    // Collapses or expands a group of rows (`columns` false) or columns, or shows an
    // outline level, as Outline.h describes it, as one undoable step.
    void collapseGroup(int sheet, bool columns, const OutlineGroup& group, bool collapse);
    void showOutlineLevel(int sheet, bool columns, int level);
    // Freezes the rows above and the columns left of the cell (rows, columns); 0 and 0
    // unfreeze.
    void freezePanes(int sheet, int rows, int columns);

    // ---- Sorting ----
    // Sorts the rows of `range` by their values in `keyColumn`, a column of the range, as
    // one undoable step: in the order of CompareSortValues (Sorting.h), reversed when
    // descending, rows with an empty key last either way, rows with alike keys in the
    // order they had. Each row's cells in the range move with their formats; a moved
    // formula is read for its new row, its relative references shifted as in a copy. A
    // merge within one sorted row moves with it, and so does an array formula of one cell.
    // Raises a SpreadsheetError when another merge, an array formula over several cells or
    // a data table reaches into the sorted rows, for locked cells of a protected sheet, and
    // for a sheet that is no worksheet.
    void sortRows(int sheet, const CellRange& range, int keyColumn, SortOrder order);

    // ---- Comments, protection, links and pictures (each change one undoable step) ----

    // Gives a cell its comment, replacing the one it has; an empty text deletes it.
    void setComment(int sheet, int row, int column, const QString& author, const RichText& text);
    // Deletes the comments of the cells of `range`.
    void deleteComments(int sheet, const CellRange& range);

    // Protects the sheet, with a password when `password` is not empty. Unprotecting
    // raises a SpreadsheetError when the password is not the sheet's.
    void protectSheet(int sheet, const QString& password);
    void unprotectSheet(int sheet, const QString& password);
    // Whether the cell takes no edits: a locked cell of a protected sheet.
    bool isCellProtected(int sheet, int row, int column) const;
    // Raises a SpreadsheetError naming the first locked cell of `range` on a protected sheet.
    void checkUnprotected(int sheet, const CellRange& range) const;
    // The same for the workbook's structure.
    const WorkbookProtection& workbookProtection() const { return m_content.workbookProtection; }
    void protectWorkbook(const QString& password);
    void unprotectWorkbook(const QString& password);
    // Raises a SpreadsheetError when the structure is protected: for commands that add,
    // delete, hide or rename sheets.
    void checkStructureEditable() const;

    // Links the cells of `link.range`, replacing the links they have; the top-left cell
    // shows `link.display` (its content when that is empty). Removing unlinks the cells
    // of `range`.
    void setHyperlink(int sheet, const Hyperlink& link);
    void removeHyperlinks(int sheet, const CellRange& range);

    // Adds a picture over the sheet; a file that Qt cannot read as an image raises a
    // SpreadsheetError naming it. Moving or resizing gives it a new place; removing takes
    // it out.
    void insertPicture(int sheet, const Picture& picture);
    void setPicturePlace(int sheet, int index, const Picture& place);
    void removePicture(int sheet, int index);

    // ---- Conditional formats ----
    // Replaces a worksheet's conditional formats (by priority) as the undoable step `name`.
    // Raises a SpreadsheetError for a sheet without cells or a format without ranges.
    void setConditionalFormats(int sheet, std::vector<ConditionalFormat> formats, const QString& name);

    // ---- Defined names and page setup (each change one undoable step) ----

    // Adds the name, or gives the one of that name and sheet its formula and hidden flag.
    // Raises a SpreadsheetError for a name that is not one, an empty formula or a sheet
    // that does not exist. Removing a name that does not exist changes nothing.
    void setDefinedName(const DefinedName& name);
    void removeDefinedName(const QString& name, int sheet);
    // Replaces a worksheet's page setup, as the step `name`. Raises a SpreadsheetError for
    // a sheet without cells, negative margins, a scale outside 10-400 %, a page count
    // outside 0-32767 or a break outside the sheet.
    void setPageSetup(int sheet, const PageSetup& setup, const QString& name);

    // ---- Rows and columns ----
    // Inserts or deletes rows or columns of a sheet (see RowColumnChange) as one undoable
    // step. What follows them moves along: cells, row and column sizes, merges,
    // hyperlinks, comments; so do the references to them in formulas of every sheet and
    // in defined names, and references to deleted cells become #REF!. Raises a
    // SpreadsheetError when inserting would push cells off the sheet, when the change would
    // cut through an array formula or a data table (rows inserted inside one, or deleted
    // from it without all of it), or for a sheet that is no worksheet. Emits
    // structureChanged, and so do its undo and redo.
    void insertOrDelete(int sheet, const RowColumnChange& change);

    QUndoStack* undoStack() const { return m_undoStack; }

signals:
    // Cells of a sheet changed (by an edit, its undo or redo, or a calculation).
    void cellsChanged(int sheet, const spreadsheet::CellRange& range);
    // Everything changed: a workbook was loaded.
    void workbookReset();
    // Cells were marked or unmarked as having stale results.
    void staleResultsChanged();
    // A sheet's merged cells changed.
    void mergesChanged(int sheet);
    // Rows or columns were inserted or deleted: cells moved and formulas changed.
    void structureChanged();
    // A sheet's row heights, column widths, hidden rows or columns or frozen panes changed.
    void layoutChanged(int sheet);
    void pageSetupChanged(int sheet);
    void definedNamesChanged();
    // A sheet's comments, links, pictures, protection or conditional formats changed (the
    // workbook's protection: sheet -1).
    void markupChanged(int sheet);

private:
    friend class XlsxReader;
    friend class XlsxWriter;
    class SetCellCommand;
    class ReplaceSheetsCommand;
    class SetLayoutCommand;
    // Drops the sheets' conditional statistics as cells, names, rules and sheets change.
    void watchConditionalStatistics();
    struct Content;
    // What a new workbook holds; and taking `content` in place of the workbook's, as a
    // load does (the xlsx reader's): clears the undo stack and emits workbookReset().
    static Content BlankContent();
    void reset(Content content);
    struct RowLayout;
    struct SheetLayout;
    SheetLayout layoutOf(int sheet) const;
    void setLayout(int sheet, SheetLayout layout, const QString& name);
    void setDefinedNames(std::vector<DefinedName> names, const QString& name);
    void setMerges(int sheet, std::vector<CellRange> merges, const QString& name);
    // Raises a SpreadsheetError when `sheet` is the only visible one (it may not go).
    void checkOtherSheetVisible(int sheet) const;
    // The index of the pool's entry equal to `entry`, added when there is none.
    template <typename Entry>
    static int Intern(std::vector<Entry>& pool, const Entry& entry);
    FormatParts partsOf(const CellFormat& format) const;
    // A worksheet of the workbook, for editing its markup; raises for one without cells.
    Sheet& markupSheet(int sheet);
    // Pushes an undoable step that swaps `member` of sheet `sheet` (-1: of the workbook)
    // with `value`.
    template <typename Value>
    void pushMarkupChange(int sheet, const QString& name, Value& member, Value value, bool& edited);

    struct Formula {
        QString text;          // without "="
        int row = 0;           // the cell the text is written for; other cells that
        int column = 0;        // share it (shared formulas) shift its references
        // The cells of an array formula or a data table (see formulaRange), the first of
        // which is (row, column); empty for the formula of one cell.
        CellRange range;
        bool dataTable = false;
        // The file's shared formula ("si") it was read from; -1 for none.
        int fileGroup = -1;
    };
    struct CellContent {       // a cell's content, as an undo command keeps it
        bool exists = false;
        Cell cell;
    };
    // Cells with stale results, by sheet, column and row. Undo commands share the marks
    // of before and after their edit; the workbook copies them before it changes them.
    using StaleResults = std::set<std::tuple<int, int, int>>;
    // Everything a load replaces.
    struct Content {
        std::vector<std::unique_ptr<Sheet>> sheets;
        int activeSheet = 0;
        // Pools shared by all sheets. The first fileStringCount strings are the file's
        // shared strings, in their order; stringIndex is built on the first edit that
        // adds text.
        std::vector<RichText> strings;
        std::uint32_t fileStringCount = 0;
        QHash<QString, std::uint32_t> stringIndex;
        // The first fileFormulaCount formulas are the file's, as its cells hold them: saving
        // keeps a cell's formula element when the cell still has that formula.
        std::vector<Formula> formulas;
        std::uint32_t fileFormulaCount = 0;

        std::vector<CellFormat> cellFormats;
        std::vector<Font> fonts;
        std::vector<Fill> fills;
        std::vector<Border> borders;
        // The styles part's differential formats, which conditional formats name by index.
        std::vector<DifferentialFormat> differentialFormats;
        // How many of each pool's entries the styles part holds (those of a new workbook
        // when the file has none): saving appends the entries that edits added.
        std::size_t fileCellFormats = 0, fileFonts = 0, fileFills = 0, fileBorders = 0;
        QHash<int, QString> numberFormats;  // the file's own codes (ids >= 164 mostly)
        std::vector<int> addedNumberFormats;  // the ids of codes edits added to them
        bool date1904 = false;
        std::vector<DefinedName> definedNames;
        // Saving writes every name from the model when one was edited.
        bool definedNamesEdited = false;
        // Saving writes the list of sheets anew when sheets were added, deleted or hidden.
        bool sheetsEdited = false;
        WorkbookProtection workbookProtection;
        bool workbookProtectionEdited = false;
        bool fullCalculationOnLoad = false;
        std::shared_ptr<StaleResults> staleResults = std::make_shared<StaleResults>();

        // The container the workbook was loaded from, which saving copies, rewriting only
        // the parts with edits (empty for a new workbook, which saving makes), its part
        // names case-folded, and its workbook part. The model never reads it.
        QByteArray container;
        std::set<QString> containerParts;
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        // The format its main part's content type names, and its macros' part (empty
        // when it has none).
        FileFormat format = FileFormat::Workbook;
        QString macroPart;
    };

    CellContent content(int sheet, int row, int column) const;
    // Raises the SpreadsheetError of an edit of the cell: for a sheet that is no
    // worksheet, a cell outside the limits, a locked cell of a protected sheet.
    void checkCellEditable(int sheet, int row, int column) const;
    // Adds a formula to the pool; returns its id (a Cell's `formula`).
    std::uint32_t addFormula(Formula formula);
    // The cells of an array formula or data table over several cells that `cells` reach
    // into; raises the SpreadsheetError of setCell when `cells` do not cover one whole.
    std::vector<CellRange> wholeFormulaRanges(int sheet, const std::vector<std::pair<int, int>>& cells) const;
    // The cells of the array formulas and data tables in `area`; raises the SpreadsheetError
    // of setCell when one reaches out of it.
    std::vector<CellRange> formulaRangesIn(int sheet, const CellRange& area) const;
    // The error of an edit of part of the cells `range` of an array formula or data table.
    SpreadsheetError partialEditError(int sheet, const CellRange& range) const;
    // Adds the formula `id` with the text `text`, written for the cell (row, column), or for
    // the cells `range` of its array formula or data table when it has some; returns its id.
    std::uint32_t addRewrittenFormula(std::uint32_t id, const QString& text, int row, int column, const CellRange& range);
    // Pushes the commands that empty the cells of `range`, keeping their formats.
    void clearCells(int sheet, const CellRange& range);
    void applyContent(int sheet, int row, int column, const CellContent& content);
    // Gives `cell` a value and a formula written for (row, column); text keeps its `runs`.
    void setContent(Cell& cell, int row, int column, const CellValue& value, const QString& formula,
                    const std::vector<TextRun>& runs = {});
    // The index of the cell format with these parts, added when there is none.
    std::uint32_t internFormat(const FormatParts& parts);
    void markEdited(int sheet, int row, int column);
    void restoreStaleResults(const std::shared_ptr<StaleResults>& marks);
    std::uint32_t internString(const QString& text);
    // Pushes the step `name` that replaces the sheets, defined names and stale results'
    // marks (ReplaceSheetsCommand).
    void replaceSheets(const QString& name, std::vector<std::unique_ptr<Sheet>> sheets, std::vector<DefinedName> names,
                       std::shared_ptr<StaleResults> staleResults);

    Content m_content;
    QUndoStack* m_undoStack;
};

} // namespace spreadsheet
