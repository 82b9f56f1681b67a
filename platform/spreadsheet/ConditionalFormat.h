#pragma once

#include "platform/spreadsheet/Workbook.h"

#include <QColor>

#include <optional>
#include <vector>

// What a sheet's conditional formats give its cells, as the common spreadsheet programs
// compute it, and the rules the ribbon's galleries offer. Plain logic: CellPainting draws
// what it gives.

namespace spreadsheet {

// How the rules that apply to a cell change its look.
struct ConditionalLook {
    // The highlighting rules that hold, merged: what a rule of higher priority sets wins.
    std::optional<DifferentialFormat> format;
    // A data bar: its length as a fraction of the cell's width (none when < 0).
    double bar = -1;
    QColor barColor;
    bool barGradient = true;
    QColor scaleColor;         // a colour scale's fill; invalid when none applies
    int icon = -1;             // the icon of `iconSet`, 0 for the lowest values; -1: none
    QString iconSet;
    bool showValue = true;     // false when a bar or icon rule hides the value
};

// What the sheet's rules give the cell. What they compute over their ranges (ranks,
// averages, lowest and highest numbers) is kept with the sheet until its rules or the
// cells of their ranges change, and the value of a rule's formula that is the same in
// every cell until any cell or name changes (see WatchConditionalStatistics).
ConditionalLook EvaluateConditionalFormats(const Workbook& workbook, int sheet, int row, int column);
// Drops what the rules computed when the cells of their ranges (for their formulas any
// cell, or a name), the rules or the sheets change: the workbook calls it once, when it
// is made.
void WatchConditionalStatistics(Workbook& workbook);

// The number of icons in an icon set of the file ("3Arrows": 3); 0 for a name it has not.
int IconCount(QStringView iconSet);

// The rules of the ribbon's galleries, by their entry's place: Top/Bottom Rules (Top 10
// Items, Top 10%, Bottom 10 Items, Bottom 10%, Above Average, Below Average), Data Bars
// (six colours in gradient, then in solid), Color Scales and Icon Sets, in the order the
// ribbon lists them. Highlights are light red with dark red text.
ConditionalRule TopBottomGalleryRule(int entry);
ConditionalRule DataBarGalleryRule(int entry);
ConditionalRule ColorScaleGalleryRule(int entry);
ConditionalRule IconSetGalleryRule(int entry);
DifferentialFormat DefaultHighlight();

// The sheet's formats with `rule` added for `range`, with the highest priority.
std::vector<ConditionalFormat> WithRule(std::vector<ConditionalFormat> formats, const CellRange& range,
                                        const ConditionalRule& rule);
// The sheet's formats without their rules on the cells of `range`: ranges that reach into
// it keep the rest of their cells, formats left without cells go.
std::vector<ConditionalFormat> WithoutRulesIn(const std::vector<ConditionalFormat>& formats, const CellRange& range);
// A short description of a rule for the list of rules: "Cell value > 5", "Top 10", ...
QString DescribeRule(const ConditionalRule& rule);

} // namespace spreadsheet
