#pragma once

#include "spreadsheet/model/CellValue.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The rules of conditional formats and the ranges they apply to, as the file holds
// them (ConditionalFormat.h offers and edits them, formula/ConditionalEvaluation.h
// evaluates them).

namespace spreadsheet {
// ---- Conditional formats ----------------------------------------------------------

// What a highlighting rule changes of a cell's look (a "dxf" of the file); an invalid
// colour changes nothing.
struct DifferentialFormat {
    QColor fontColor;
    bool bold = false;
    bool italic = false;
    QColor fill;
    bool operator==(const DifferentialFormat&) const = default;
};

// A threshold of a colour scale, data bar or icon set ("cfvo"): the range's lowest or
// highest number, a number, a percent of the way from lowest to highest, a percentile, or
// the number of a formula.
struct ScaleStop {
    enum class Kind : std::uint8_t { Min, Max, Number, Percent, Percentile, Formula } kind = Kind::Min;
    double value = 0;
    QColor color;              // colour scales only
    QString formula;           // Formula: without its "="
    bool operator==(const ScaleStop&) const = default;
};

enum class ConditionalType : std::uint8_t {
    CellValue,                 // compares the value with formulas (numbers or "text")
    ContainsText,              // the displayed text contains `text`, any case
    NotContainsText,
    BeginsWith,
    EndsWith,
    Blanks,                    // empty or only spaces
    NoBlanks,
    Errors,
    NoErrors,
    TopBottom,                 // top or bottom `rank` items or percent
    Average,                   // above or below the range's average
    DataBar,
    ColorScale,
    IconSet,
    DuplicateValues,           // values found more than once in the rule's cells, any case
    UniqueValues,
    Expression,                // the formula, relative to the first range's top-left cell, holds
    Other,                     // a type the file has that is kept but not shown
};

struct ConditionalRule {
    ConditionalType type = ConditionalType::CellValue;
    QString fileType;          // the file's name of an Other type ("expression", ...)
    bool stopIfTrue = false;
    // The look of a highlighting rule, and the file's dxf index it came from (-1: new).
    std::optional<DifferentialFormat> format;
    int fileFormat = -1;
    QString op;                // CellValue: "greaterThan", "lessThan", "between", "equal", ...
    std::vector<QString> formulas;
    QString text;              // ContainsText, NotContainsText, BeginsWith, EndsWith
    int rank = 10;             // TopBottom
    bool percent = false;
    bool bottom = false;
    bool below = false;        // Average
    QColor barColor;           // DataBar
    bool gradient = true;
    std::vector<ScaleStop> stops;   // ColorScale: 2 or 3; DataBar: 2; IconSet: one per icon
    QString iconSet;           // IconSet: the file's name ("3Arrows", "3TrafficLights1", ...)
    bool reverseIcons = false;
    bool showValue = true;     // DataBar, IconSet
    bool operator==(const ConditionalRule&) const = default;
};

// A rule and the cells it applies to. A sheet lists them by priority, the first first.
struct ConditionalFormat {
    std::vector<CellRange> ranges;
    ConditionalRule rule;
    bool operator==(const ConditionalFormat&) const = default;
};

} // namespace spreadsheet
