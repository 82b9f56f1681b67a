#pragma once

#include "spreadsheet/model/Workbook.h"

#include <vector>

// The rules of conditional formats that the ribbon's galleries offer, and the edits of a
// sheet's list of rules. What they give a cell is their evaluation's
// (formula/ConditionalEvaluation.h).

namespace spreadsheet {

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
