#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QString>

#include <functional>
#include <vector>

// What the Home and Data tabs' commands do to the selection of a spreadsheet control, apart from
// the ribbon's table that lists them. Each edit is one undoable step named `name` (the
// command's caption); a command on an empty selection changes nothing.

namespace spreadsheet {

class SpreadSheet;

// Changes the format of every selected cell.
void FormatSelection(SpreadSheet& sheet, const QString& name, const std::function<void(FormatParts&)>& change);
// Bold and the like: on for every selected cell unless the current cell has it.
void ToggleFontStyle(SpreadSheet& sheet, const QString& name, bool Font::*style);
void SetFontName(SpreadSheet& sheet, const QString& fontName);
// The size typed into the size box, from 1 to 409 points; other text changes nothing.
void SetFontSize(SpreadSheet& sheet, const QString& text);
// The listed size after the current cell's (step +1), or before it (-1).
void StepFontSize(SpreadSheet& sheet, const QString& name, int step);

// The entries of the Borders menu, each a border the selection's cells get by where
// they lie on its edges.
enum class BorderMenuEntry {
    Bottom,
    Top,
    Left,
    Right,
    None,
    All,
    Outside,
    ThickBox,
    BottomDouble,
    ThickBottom,
    TopAndBottom,
    TopAndThickBottom,
    TopAndDoubleBottom,
};
void SetBorders(SpreadSheet& sheet, const QString& name, BorderMenuEntry entry);
// Each selected cell's border, changed by where it lies on the selection's edges.
void SetBorders(SpreadSheet& sheet, const QString& name, const std::function<void(Border&, const RangeEdges&)>& change);

// Left, centre, right: set, or back to general when the current cell has it already.
void AlignHorizontally(SpreadSheet& sheet, const QString& name, Alignment::Horizontal to);
void AlignVertically(SpreadSheet& sheet, const QString& name, Alignment::Vertical to);
// Wrapping on for every selected cell unless the current cell wraps.
void ToggleWrapText(SpreadSheet& sheet);
// One step more (+1) or less (-1) indent than the current cell's, from 0 to 250;
// indented text aligns left unless it aligns right.
void Indent(SpreadSheet& sheet, const QString& name, int step);
// Merges the selection, each of its rows on its own when `across`, centred when
// `center`, as one step; refused on a protected sheet before the step begins.
void MergeSelection(SpreadSheet& sheet, const QString& name, bool across, bool center);

// Inserts (direction +1) as many rows or columns as the selection spans, before it, or
// deletes (-1) those it spans.
void InsertOrDeleteSelected(SpreadSheet& sheet, bool rows, int direction);
// Hides or shows the selection's rows or columns.
void HideSelected(SpreadSheet& sheet, bool rows, bool hidden);
// Groups (or ungroups) the selection's rows or columns one level.
void GroupSelected(SpreadSheet& sheet, bool rows, bool grouped);
// The indexes of the workbook's hidden sheets (not the very hidden ones), in tab order.
std::vector<int> HiddenSheets(const Workbook& workbook);

// The selected cells back to the workbook's default format; with their contents too.
void ClearFormats(SpreadSheet& sheet);
void ClearAll(SpreadSheet& sheet);

} // namespace spreadsheet
