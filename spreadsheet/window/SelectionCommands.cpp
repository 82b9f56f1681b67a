/*
 * Turns ribbon commands into format and structure edits on the selected range of a SpreadSheet
 * control. Format edits go through SpreadSheet::formatSelection, which calls a change once per
 * selected cell and passes that cell's position on the selection's edges; FormatSelection and
 * SetBorders adapt simpler changes to it. Toggles and steps read the current cell's format once,
 * decide one value, and give that value to every selected cell. Commands that make several edits
 * wrap them in one undo macro, so they undo together.
 */
#include "spreadsheet/window/SelectionCommands.h"

#include "spreadsheet/window/ExcelFrmRibbon.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QUndoStack>

#include <algorithm>

namespace spreadsheet {

namespace {

using Horizontal = Alignment::Horizontal;

// Border lines named by style, with an empty second member; Outline copies them onto a cell's
// sides.
const BorderLine kThin{QStringLiteral("thin"), {}};
const BorderLine kThick{QStringLiteral("thick"), {}};
const BorderLine kDouble{QStringLiteral("double"), {}};

// The sides of a cell that lie on the edges of the selection get `line`.
void Outline(Border& border, const RangeEdges& edges, const BorderLine& line)
{
    // Only the sides whose flag is set change; the other sides keep their existing line.
    for (auto [onEdge, side] : {std::pair{edges.top, &border.top}, {edges.bottom, &border.bottom}, {edges.left, &border.left}, {edges.right, &border.right}}) {
        if (onEdge)
            *side = line;
    }
}

void SetFont(SpreadSheet& sheet, const QString& name, const std::function<void(Font&)>& change)
{
    FormatSelection(sheet, name, [change](FormatParts& parts) { change(parts.font); });
}

// The border of a cell of the selection, lying on `edges` of it, after the entry.
void ApplyBorderMenuEntry(BorderMenuEntry entry, Border& border, const RangeEdges& edges)
{
    // The edges of the selection that a cell lies on, one side at a time.
    RangeEdges top, bottom, left, right;
    // Each mask keeps one flag of edges, so Bottom draws only the bottom side of cells in the
    // selection's last row.
    top.top = edges.top;
    bottom.bottom = edges.bottom;
    left.left = edges.left;
    right.right = edges.right;
    switch (entry) {
    case BorderMenuEntry::Bottom: Outline(border, bottom, kThin); break;
    case BorderMenuEntry::Top: Outline(border, top, kThin); break;
    case BorderMenuEntry::Left: Outline(border, left, kThin); break;
    case BorderMenuEntry::Right: Outline(border, right, kThin); break;
    // None and All ignore the edges: every selected cell loses all four sides, or gets a thin line
    // on all four, inner sides included. For a 2 by 2 selection, Outside gives the top-left cell a
    // thin top and left, while All gives every cell four sides.
    case BorderMenuEntry::None: border.left = border.right = border.top = border.bottom = {}; break;
    case BorderMenuEntry::All: border.left = border.right = border.top = border.bottom = kThin; break;
    case BorderMenuEntry::Outside: Outline(border, edges, kThin); break;
    case BorderMenuEntry::ThickBox: Outline(border, edges, kThick); break;
    case BorderMenuEntry::BottomDouble: Outline(border, bottom, kDouble); break;
    case BorderMenuEntry::ThickBottom: Outline(border, bottom, kThick); break;
    case BorderMenuEntry::TopAndBottom:
        Outline(border, top, kThin);
        Outline(border, bottom, kThin);
        break;
    case BorderMenuEntry::TopAndThickBottom:
        Outline(border, top, kThin);
        Outline(border, bottom, kThick);
        break;
    case BorderMenuEntry::TopAndDoubleBottom:
        Outline(border, top, kThin);
        Outline(border, bottom, kDouble);
        break;
    }
}

} // namespace

void FormatSelection(SpreadSheet& sheet, const QString& name, const std::function<void(FormatParts&)>& change)
{
    // The cell's edges are dropped, since a plain format change does not depend on where the cell
    // lies.
    sheet.formatSelection(name, [change](FormatParts& parts, const RangeEdges&) { change(parts); });
}

void ToggleFontStyle(SpreadSheet& sheet, const QString& name, bool Font::*style)
{
    // Decided from the current cell only: if it is bold, every selected cell becomes not bold,
    // even when the selection is mixed.
    const bool on = !(sheet.currentFormat().font.*style);
    SetFont(sheet, name, [=](Font& font) { font.*style = on; });
}

void SetFontName(SpreadSheet& sheet, const QString& fontName)
{
    SetFont(sheet, QStringLiteral("Font"), [fontName](Font& font) { font.name = fontName; });
}

void SetFontSize(SpreadSheet& sheet, const QString& text)
{
    bool isNumber = false;
    const double size = text.toDouble(&isNumber);
    if (isNumber && size >= 1 && size <= 409)
        SetFont(sheet, QStringLiteral("Font Size"), [=](Font& font) { font.size = size; });
}

void StepFontSize(SpreadSheet& sheet, const QString& name, int step)
{
    // The new size is worked out once from the current cell and given to every selected cell,
    // whatever each cell's own size.
    const double size = NextFontSize(sheet.currentFormat().font.size, step);
    SetFont(sheet, name, [=](Font& font) { font.size = size; });
}

void SetBorders(SpreadSheet& sheet, const QString& name, BorderMenuEntry entry)
{
    SetBorders(sheet, name, [entry](Border& border, const RangeEdges& edges) { ApplyBorderMenuEntry(entry, border, edges); });
}

void SetBorders(SpreadSheet& sheet, const QString& name, const std::function<void(Border&, const RangeEdges&)>& change)
{
    sheet.formatSelection(name, [change](FormatParts& parts, const RangeEdges& edges) { change(parts.border, edges); });
}

void AlignHorizontally(SpreadSheet& sheet, const QString& name, Alignment::Horizontal to)
{
    // Pressing Center when the current cell is centred sets General for the whole selection;
    // otherwise every cell gets Center.
    const Horizontal value = sheet.currentFormat().format.alignment.horizontal == to ? Horizontal::General : to;
    FormatSelection(sheet, name, [value](FormatParts& parts) { parts.format.alignment.horizontal = value; });
}

void AlignVertically(SpreadSheet& sheet, const QString& name, Alignment::Vertical to)
{
    // Unlike the horizontal alignment there is no toggle here: the chosen vertical alignment is
    // always set.
    FormatSelection(sheet, name, [to](FormatParts& parts) { parts.format.alignment.vertical = to; });
}

void ToggleWrapText(SpreadSheet& sheet)
{
    const bool wrap = !sheet.currentFormat().format.alignment.wrapText;
    FormatSelection(sheet, QStringLiteral("Wrap Text"), [wrap](FormatParts& parts) { parts.format.alignment.wrapText = wrap; });
}

void Indent(SpreadSheet& sheet, const QString& name, int step)
{
    // Clamped once from the current cell: indent 0 with step -1 stays 0, and 250 with step +1
    // stays 250.
    const int value = std::clamp(sheet.currentFormat().format.alignment.indent + step, 0, 250);
    FormatSelection(sheet, name, [value](FormatParts& parts) {
        parts.format.alignment.indent = value;
        // At indent 0 the horizontal alignment is left as it was.
        if (value > 0 && parts.format.alignment.horizontal != Horizontal::Right)
            parts.format.alignment.horizontal = Horizontal::Left; // indents count from the left
    });
}

void MergeSelection(SpreadSheet& sheet, const QString& name, bool across, bool center)
{
    const CellRange range = sheet.grid()->selectedRange();
    if (range.isEmpty())
        return;
    Workbook& workbook = sheet.workbook();
    // Checked before beginMacro, so a refusal comes before any undo step opens.
    workbook.checkUnprotected(sheet.currentSheet(), range);
    workbook.undoStack()->beginMacro(name);
    // With across, each row is merged on its own; otherwise row jumps past lastRow after one pass.
    // For rows 2 to 4 and columns 1 to 3, across merges three one-row ranges, and otherwise one
    // range from (2,1) to (4,3).
    for (int row = range.firstRow; row <= range.lastRow; row = across ? row + 1 : range.lastRow + 1)
        workbook.mergeCells(sheet.currentSheet(), {row, range.firstColumn, across ? row : range.lastRow, range.lastColumn});
    // Centring inside the same macro makes it undo together with the merge.
    if (center)
        FormatSelection(sheet, name, [](FormatParts& parts) { parts.format.alignment.horizontal = Horizontal::Center; });
    workbook.undoStack()->endMacro();
}

void InsertOrDeleteSelected(SpreadSheet& sheet, bool rows, int direction)
{
    const CellRange range = sheet.grid()->selectedRange();
    if (range.isEmpty())
        return;
    // Rows 5 to 7 give a count of 3, so direction -1 deletes three rows from row 5 and +1 inserts
    // three rows there.
    const int count = rows ? range.lastRow - range.firstRow + 1 : range.lastColumn - range.firstColumn + 1;
    sheet.workbook().insertOrDelete(sheet.currentSheet(), {rows, rows ? range.firstRow : range.firstColumn, direction * count});
}

void HideSelected(SpreadSheet& sheet, bool rows, bool hidden)
{
    const CellRange range = sheet.grid()->selectedRange();
    if (range.isEmpty())
        return;
    if (rows)
        sheet.workbook().setRowsHidden(sheet.currentSheet(), range.firstRow, range.lastRow, hidden);
    else
        sheet.workbook().setColumnsHidden(sheet.currentSheet(), range.firstColumn, range.lastColumn, hidden);
}

void GroupSelected(SpreadSheet& sheet, bool rows, bool grouped)
{
    const CellRange range = sheet.grid()->selectedRange();
    if (range.isEmpty())
        return;
    if (rows)
        sheet.workbook().groupRows(sheet.currentSheet(), range.firstRow, range.lastRow, grouped);
    else
        sheet.workbook().groupColumns(sheet.currentSheet(), range.firstColumn, range.lastColumn, grouped);
}

std::vector<int> HiddenSheets(const Workbook& workbook)
{
    std::vector<int> hidden;
    for (int index = 0; index < workbook.sheetCount(); ++index) {
        // Only SheetState::Hidden counts; sheets in any other state are skipped.
        if (workbook.sheet(index).state() == SheetState::Hidden)
            hidden.push_back(index);
    }
    return hidden;
}

void ClearFormats(SpreadSheet& sheet)
{
    FormatSelection(sheet, QStringLiteral("Clear Formats"),
                    [defaults = sheet.workbook().defaultFormat()](FormatParts& parts) { parts = defaults; });
}

void ClearAll(SpreadSheet& sheet)
{
    QUndoStack* undo = sheet.workbook().undoStack();
    // The macro makes clearing formats and clearing contents one undo step named Clear All.
    undo->beginMacro(QStringLiteral("Clear All"));
    ClearFormats(sheet);
    sheet.grid()->clearSelectedCells();
    undo->endMacro();
}

} // namespace spreadsheet
