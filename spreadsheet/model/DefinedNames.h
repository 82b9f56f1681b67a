#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QString>

#include <vector>

namespace spreadsheet {

// Why `name` cannot name cells, as spreadsheet programs rule: it is empty or longer than
// 255 characters, holds anything but letters, digits, "_", "." and "\", starts with a
// digit or ".", or reads as a cell reference ("B3", "R1C1", "R", "C"). Empty when it can.
QString DefinedNameError(const QString& name);

// A sheet's name as a reference writes it: "Sheet1", "'My sheet'", "'It''s'": quoted
// unless it is a plain word that is not a cell.
QString QuotedSheetName(const QString& name);

// Defines `name` as one undoable step, in place of `replaced` when that is given (an edit
// of a name that may rename it or change its scope). Raises a SpreadsheetError for a name
// DefinedNameError refuses, one that its scope already has, an empty formula and a sheet
// that does not exist.
void DefineName(Workbook& workbook, const DefinedName& name, const DefinedName* replaced = nullptr);

// `range` of `sheet` as a name refers to it: "Data!$A$1:$B$4", "'My Data'!$C$2".
QString AbsoluteReference(const Workbook& workbook, int sheet, const CellRange& range);

// Which edges of a selection hold the labels that Create from Selection names cells by.
struct NameLabels {
    bool topRow = false;
    bool leftColumn = false;
};

// The names the labels of `selection` give the cells beside them: each label of the top
// row names the cells below it, each of the left column the cells right of it (the corner
// is neither's when both are chosen). Spaces and other characters a name may not hold
// become "_"; a label that would still be no name gets a "_" before it. Empty labels name
// nothing.
std::vector<DefinedName> NamesFromLabels(const Workbook& workbook, int sheet, const CellRange& selection,
                                         const NameLabels& labels);

} // namespace spreadsheet
