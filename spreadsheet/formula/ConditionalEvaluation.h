#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QColor>

#include <optional>

// What a sheet's conditional formats give its cells, as the common spreadsheet programs
// compute it. Plain logic: CellPainting draws what it gives.

namespace spreadsheet {

// How the rules that apply to a cell change its look.
struct ConditionalLook {
    // The highlighting rules that hold, merged: what a rule of higher priority sets wins.
    std::optional<DifferentialFormat> format;
    // A data bar: its length as a fraction of the cell's width (none when < 0).
    double bar = -1;
    QColor barColor;
    bool barGradient = true;
    QColor scaleColor; // a colour scale's fill; invalid when none applies
    int icon = -1;     // the icon of `iconSet`, 0 for the lowest values; -1: none
    QString iconSet;
    bool showValue = true; // false when a bar or icon rule hides the value
};

// What the sheet's rules give the cell. What they compute over their ranges (ranks,
// averages, lowest and highest numbers) is kept with the sheet until its rules or the
// cells of their ranges change, and the value of a rule's formula that is the same in
// every cell until any cell or name changes.
ConditionalLook EvaluateConditionalFormats(const Workbook& workbook, int sheet, int row, int column);

} // namespace spreadsheet
