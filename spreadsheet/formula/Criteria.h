#pragma once

#include "spreadsheet/formula/Functions.h"

#include "spreadsheet/model/FindReplace.h"

#include <optional>

namespace spreadsheet::formula {

// A criterion of COUNTIF, SUMIF, AVERAGEIFS, ...: a value (5, TRUE, "apple", "#N/A") that
// cells equal, or text with a comparison before it ("<>x", ">=5", "=", "<2024-01-15").
// Text compares without case, and "=" and "<>" with the wildcards "*", "?" and "~". A
// number matches numbers and text that reads as that number. "" matches empty cells and
// empty text, "=" empty cells only, "<>" any cell that is not empty.
class Criterion {
public:
    Criterion(const CellValue& criterion, bool date1904);
    bool matches(const CellValue& value) const;

private:
    enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
    bool equals(const CellValue& value) const;
    bool orders(const CellValue& value) const;

    Compare m_compare = Compare::Equal;
    CellValue m_value;                      // what cells are compared with
    bool m_blankText = false;               // "" also matches empty text
    std::optional<SearchPattern> m_pattern; // text with wildcards
    bool m_date1904 = false;
};

// The positions (row by row) where every range matches its criterion, for the *IF and
// *IFS functions. Ranges of different shapes are #VALUE!; `size` is set to their size.
struct CriteriaPair {
    int range;       // argument index of the range
    int criterion;   // argument index of the criterion
};
std::vector<std::size_t> MatchingCells(const Arguments& arguments, const std::vector<CriteriaPair>& pairs,
                                       std::size_t& size);

} // namespace spreadsheet::formula
