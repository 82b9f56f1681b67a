/*
 * Implements the statistical spreadsheet functions as functions of Arguments and lists them, with
 * their argument counts and flags, in one constant Table that StatisticalFunctions hands out.
 * Errors are thrown as FormulaError with a CellError. Require turns a broken precondition into
 * #NUM!, and Distributed wraps the Boost distribution calls so that their exceptions also become
 * #NUM!. The list functions gather numbers through Arguments and share Mean, Variance and
 * Percentile, and the two-range functions share PairSums. LINEST, TREND and GROWTH pass from Known
 * through Fit, which calls Inverse, to a LinearFit. The former names reuse the same
 * implementations under the Compatibility category.
 */
#include "spreadsheet/formula/Criteria.h"
#include "spreadsheet/formula/Functions.h"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/factorials.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

// The statistical functions, and under their former names (NORMDIST, STDEV, ...) the
// compatibility ones, which share their implementations.
namespace spreadsheet::formula {

namespace {

namespace bm = boost::math;
using Counting = Arguments::Counting;

// An argument outside the function's domain is #NUM!.
void Require(bool holds)
{
    // Every domain check below goes through here, so #NUM! is the error for any argument outside
    // its range.
    if (!holds)
        throw FormulaError{CellError::Num};
}

// The value of a distribution: Boost's domain and overflow errors are #NUM!.
template<typename Calculate>
CellValue Distributed(Calculate&& calculate)
{
    // calculate runs inside the try, so the distributions are built there too, and a parameter
    // their constructors reject is caught in the same way.
    try {
        return Number(calculate());
    } catch (const std::exception&) {
        throw FormulaError{CellError::Num};
    }
}

// A count argument (trials, successes, degrees of freedom), truncated as spreadsheets do.
double Whole(const Arguments& a, int i)
{
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2, so a negative count stays negative for
    // the callers' checks.
    return std::trunc(a.number(i));
}

// Degrees of freedom: at least 1.
double Degrees(const Arguments& a, int i)
{
    // 0.5 truncates to 0 and fails. Values above 1e10 also fail before Boost sees them.
    const double degrees = Whole(a, i);
    Require(degrees >= 1 && degrees <= 1e10);
    return degrees;
}

// ---- Lists of numbers ------------------------------------------------------------------

double Mean(const std::vector<double>& numbers)
{
    // No numbers is #DIV/0!, since the division by the count would be by zero.
    if (numbers.empty())
        throw FormulaError{CellError::Div0};
    return std::accumulate(numbers.begin(), numbers.end(), 0.0) / double(numbers.size());
}

double SquaredDeviations(const std::vector<double>& numbers, double mean)
{
    // {1, 2, 3} around the mean 2 gives 1 + 0 + 1 = 2.
    double sum = 0;
    for (const double number : numbers)
        sum += (number - mean) * (number - mean);
    return sum;
}

// The variance of a sample (divided by n - 1) or of a whole population (by n).
double Variance(const std::vector<double>& numbers, bool sample)
{
    // {1, 2, 3} gives 2 / 2 = 1 as a sample and 2 / 3 as a population. A sample of one number, or
    // an empty population, has divisor 0 and is #DIV/0!.
    const double divisor = double(numbers.size()) - (sample ? 1 : 0);
    if (divisor <= 0)
        throw FormulaError{CellError::Div0};
    return SquaredDeviations(numbers, Mean(numbers)) / divisor;
}

std::vector<double> Sorted(std::vector<double> numbers)
{
    // Takes the numbers by value and returns them sorted, leaving the caller's vector as it was.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The value at fraction k (0..1) of sorted numbers, interpolated between neighbours.
double Percentile(const std::vector<double>& sorted, double k)
{
    // position is k × (n − 1) as a 0-based index. For {10, 20, 30, 40} and k 0.5, position is 1.5
    // and below is 1, giving 20 + 0.5 × 10 = 25. At k 1, position is 3, below + 1 reaches the
    // size, and the last number is returned. No numbers, or k outside 0..1, is #NUM!.
    Require(!sorted.empty() && k >= 0 && k <= 1);
    const double position = k * double(sorted.size() - 1);
    const auto below = std::size_t(position);
    if (below + 1 >= sorted.size())
        return sorted.back();
    return sorted[below] + (position - double(below)) * (sorted[below + 1] - sorted[below]);
}

// AVERAGE uses a.numbers() with its default counting, while AVERAGEA counts by Counting::Values.
// When nothing is counted, both are #DIV/0! from Mean.
CellValue Average(const Arguments& a) { return Number(Mean(a.numbers())); }
CellValue AverageA(const Arguments& a) { return Number(Mean(a.numbers(0, Counting::Values))); }

// MAX, MIN, MAXA, MINA: 0 for no numbers.
template<bool Largest, Counting HowCounted>
CellValue Extreme(const Arguments& a)
{
    // Unlike the averages, an empty list is no error here: nothing counted gives 0.
    const std::vector<double> numbers = a.numbers(0, HowCounted);
    if (numbers.empty())
        return Number(0);
    return Number(Largest ? *std::max_element(numbers.begin(), numbers.end())
                          : *std::min_element(numbers.begin(), numbers.end()));
}

// VAR.S, VAR.P and STDEV.S, STDEV.P, with their former names.
template<bool Sample>
CellValue VarianceOf(const Arguments& a) { return Number(Variance(a.numbers(), Sample)); }
// The square root of the same variance, so STDEV.S of {1, 2, 3} is 1, and an error from Variance
// (#DIV/0!) passes through.
template<bool Sample>
CellValue StandardDeviation(const Arguments& a) { return Number(std::sqrt(Variance(a.numbers(), Sample))); }

CellValue AverageDeviation(const Arguments& a)
{
    const std::vector<double> numbers = a.numbers();
    // An empty list is #NUM! here, checked before Mean could give #DIV/0!. The result is the mean
    // absolute distance from the mean: {1, 2, 3} gives (1 + 0 + 1) / 3 ≈ 0.667.
    Require(!numbers.empty());
    const double mean = Mean(numbers);
    double sum = 0;
    for (const double number : numbers)
        sum += std::fabs(number - mean);
    return Number(sum / double(numbers.size()));
}

CellValue DeviationSquares(const Arguments& a)
{
    const std::vector<double> numbers = a.numbers();
    // No numbers is #NUM!. Otherwise the sum itself is returned, so {1, 2, 3} gives 2.
    Require(!numbers.empty());
    return Number(SquaredDeviations(numbers, Mean(numbers)));
}

// For {1, 3, 5, 7}, position 1.5 lies halfway between 3 and 5 and gives 4. No numbers is #NUM!,
// from Percentile.
CellValue Median(const Arguments& a) { return Number(Percentile(Sorted(a.numbers()), 0.5)); }

CellValue GeometricMean(const Arguments& a)
{
    const std::vector<double> numbers = a.numbers();
    Require(!numbers.empty());
    // Averages the logarithms and takes exp of the result, so a long product never overflows: {2,
    // 8} gives exp((ln 2 + ln 8) / 2) = 4. A number of 0 or less is #NUM!.
    double logSum = 0;
    for (const double number : numbers) {
        Require(number > 0);
        logSum += std::log(number);
    }
    return Number(std::exp(logSum / double(numbers.size())));
}

CellValue HarmonicMean(const Arguments& a)
{
    const std::vector<double> numbers = a.numbers();
    Require(!numbers.empty());
    // n over the sum of the inverses: {1, 2, 4} gives 3 / 1.75 ≈ 1.714. Requiring positive numbers
    // also keeps inverseSum above 0.
    double inverseSum = 0;
    for (const double number : numbers) {
        Require(number > 0);
        inverseSum += 1 / number;
    }
    return Number(double(numbers.size()) / inverseSum);
}

// The sum of the standardized numbers to the power `power`, with their count: SKEW and KURT.
double StandardizedPowerSum(const std::vector<double>& numbers, int power)
{
    // Standardizes with the sample deviation (divided by n − 1). If all numbers are equal, the
    // deviation is 0 and the result is #DIV/0!.
    const double mean = Mean(numbers);
    const double deviation = std::sqrt(Variance(numbers, true));
    if (deviation == 0)
        throw FormulaError{CellError::Div0};
    double sum = 0;
    for (const double number : numbers)
        sum += std::pow((number - mean) / deviation, power);
    return sum;
}

CellValue Skew(const Arguments& a)
{
    const std::vector<double> numbers = a.numbers();
    const double n = double(numbers.size());
    // Fewer than three numbers is #DIV/0!, since (n − 1)(n − 2) would be 0 at n = 1 or 2.
    if (n < 3)
        throw FormulaError{CellError::Div0};
    return Number(n / ((n - 1) * (n - 2)) * StandardizedPowerSum(numbers, 3));
}

CellValue Kurtosis(const Arguments& a)
{
    const std::vector<double> numbers = a.numbers();
    const double n = double(numbers.size());
    // Needs four numbers because n − 3 divides. The subtracted term turns the result into excess
    // kurtosis, so a normal sample comes out near 0.
    if (n < 4)
        throw FormulaError{CellError::Div0};
    return Number(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * StandardizedPowerSum(numbers, 4)
                  - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}

// The most frequent number, the first of them in the list's order; #N/A when none repeats.
CellValue Mode(const Arguments& a)
{
    const std::vector<double> numbers = a.numbers();
    // Counts with a map keyed by number. most starts at 1, so a list without repeats stays at 1
    // and is #N/A. The answer is the first number in list order that has the top count: {3, 1, 1,
    // 3, 2} has 1 and 3 twice each and gives 3.
    std::map<double, int> counts;
    for (const double number : numbers)
        ++counts[number];
    int most = 1;
    for (const auto& [number, count] : counts)
        most = std::max(most, count);
    if (most < 2)
        throw FormulaError{CellError::NA};
    return Number(*std::find_if(numbers.begin(), numbers.end(), [&](double number) { return counts[number] == most; }));
}

// LARGE and SMALL: the k-th of the numbers of argument 0, from the top or the bottom.
template<bool FromTop>
CellValue KthNumber(const Arguments& a)
{
    std::vector<double> numbers = a.numbersOf(0);
    // k is rounded up, so 1.2 counts as 2, and it must lie in 1..n. nth_element puts the k-th
    // number in place without a full sort: LARGE({5, 1, 9}, 2) orders by greater and finds 5 at
    // index 1.
    const double k = std::ceil(a.number(1));
    Require(k >= 1 && k <= double(numbers.size()));
    const auto position = numbers.begin() + std::ptrdiff_t(k) - 1;
    if constexpr (FromTop)
        std::nth_element(numbers.begin(), position, numbers.end(), std::greater<>());
    else
        std::nth_element(numbers.begin(), position, numbers.end());
    return Number(*position);
}

// Only argument 0 supplies the numbers; argument 1 is the fraction and must be in 0..1.
CellValue PercentileInclusive(const Arguments& a) { return Number(Percentile(Sorted(a.numbersOf(0)), a.number(1))); }

CellValue QuartileInclusive(const Arguments& a)
{
    // The quartile is truncated, must lie in 0..4 and is divided by 4: 1 is the 0.25 point, 2 the
    // median and 4 the maximum.
    const double quartile = Whole(a, 1);
    Require(quartile >= 0 && quartile <= 4);
    return Number(Percentile(Sorted(a.numbersOf(0)), quartile / 4));
}

// The rank of x among the numbers as a fraction 0..1, interpolated between them and cut
// (not rounded) to `significance` digits; #N/A outside the numbers.
CellValue PercentRankInclusive(const Arguments& a)
{
    // Trace for {1, 2, 3, 4}. x 2.5 finds 3 at index 2, so rank is 1 + (2.5 − 2) / (3 − 2) = 1.5,
    // and 1.5 / 3 = 0.5. x 2 is found exactly at index 1, and 1/3 cut to three digits is 0.333.
    // Significance defaults to 3 and is capped at 15. The 1e-9 keeps a quotient just under an
    // exact value from being cut one step too low. A single number gives 1, since x must equal it.
    const std::vector<double> sorted = Sorted(a.numbersOf(0));
    const double x = a.number(1);
    const double significance = std::trunc(a.number(2, 3));
    Require(!sorted.empty() && significance >= 1);
    if (x < sorted.front() || x > sorted.back())
        throw FormulaError{CellError::NA};
    if (sorted.size() == 1)
        return Number(1);
    const auto next = std::lower_bound(sorted.begin(), sorted.end(), x);
    const double below = double(next - sorted.begin());
    const double rank = *next == x ? below : below - 1 + (x - next[-1]) / (*next - next[-1]);
    const double scale = std::pow(10.0, std::min(significance, 15.0));   // a double holds no more digits
    return Number(std::floor(rank / double(sorted.size() - 1) * scale + 1e-9) / scale);
}

// RANK.EQ: 1 + the count of numbers above x (order 0) or below it (any other order).
CellValue Rank(const Arguments& a)
{
    // Ties share the smallest rank. In {5, 3, 5, 1} with order 0, x 5 has no numbers above it, so
    // both fives rank 1, and x 3 has two above it and ranks 3. The order is argument 2, with
    // default 0.
    const double x = a.number(0);
    const std::vector<double> numbers = a.numbersOf(1);
    const bool ascending = a.number(2, 0) != 0;
    const auto before = std::count_if(numbers.begin(), numbers.end(),
                                      [&](double number) { return ascending ? number < x : number > x; });
    return Number(double(before + 1));
}

// ---- Counting ------------------------------------------------------------------------------

// The number of cells (or elements) of a value.
std::int64_t Size(const Value& value)
{
    // An area counts rows × columns × sheets, so Sheet1:Sheet3!A1:B2 is 2 × 2 × 3 = 12. The 64-bit
    // product keeps whole columns over many sheets from overflowing int. Any other value counts as
    // one cell.
    if (const auto* array = std::get_if<Array>(&value))
        return std::int64_t(array->rows) * array->columns;
    if (const auto* reference = std::get_if<Reference>(&value)) {
        std::int64_t size = 0;
        for (const Area& area : reference->areas)
            size += std::int64_t(area.rows()) * area.columns() * (area.lastSheet - area.firstSheet + 1);
        return size;
    }
    return 1;
}

// Numbers, and values given directly that read as numbers (booleans, "2").
CellValue Count(const Arguments& a)
{
    // Numbers always count. Booleans, and text that ParseNumber reads, count only when given
    // directly (direct true), not when they sit in referenced cells, so COUNT(TRUE, "2") is 2.
    // Missing arguments are skipped.
    double count = 0;
    for (int i = 0; i < a.count(); ++i) {
        if (a.isMissing(i))
            continue;
        a.forEach(i, [&](const CellValue& value, bool direct) {
            double number = 0;
            const bool readsAsNumber = value.type == CellType::Boolean
                || (value.type == CellType::Text && ParseNumber(value.text, a.date1904(), number));
            if (value.type == CellType::Number || (direct && readsAsNumber))
                ++count;
        });
    }
    return Number(count);
}

CellValue CountValues(const Arguments& a)
{
    // A value given directly counts whatever it is; from references, only cells that are not empty
    // count.
    double count = 0;
    for (int i = 0; i < a.count(); ++i) {
        if (a.isMissing(i))
            continue;
        a.forEach(i, [&](const CellValue& value, bool direct) {
            if (direct || value.type != CellType::Empty)
                ++count;
        });
    }
    return Number(count);
}

// Empty cells and empty text: counted as the range's size less its other cells, as a
// whole column has a million cells and few of them filled.
CellValue CountBlank(const Arguments& a)
{
    // For example, A1:A10 holding two numbers and one empty text gives 10 − 2 = 8, because empty
    // text counts as blank and is left out of filled.
    std::int64_t filled = 0;
    a.forEach(0, [&](const CellValue& value, bool) {
        if (value.type != CellType::Empty && !(value.type == CellType::Text && value.text.isEmpty()))
            ++filled;
    });
    return Number(double(Size(a.value(0)) - filled));
}

// The criteria pairs (range, criterion) of the arguments first, first + 1, ...
std::vector<CriteriaPair> CriteriaPairs(const Arguments& a, int first)
{
    // Criteria come in pairs after `first`, so an odd number of remaining arguments is #VALUE!.
    // With first 1 and five arguments, the pairs are (1, 2) and (3, 4).
    if ((a.count() - first) % 2 != 0)
        throw FormulaError{CellError::Value};
    std::vector<CriteriaPair> pairs;
    for (int i = first; i < a.count(); i += 2)
        pairs.push_back({i, i + 1});
    return pairs;
}

CellValue CountIfs(const Arguments& a)
{
    // COUNTIF and COUNTIFS share this function; COUNTIF's two arguments make a single pair.
    // MatchingCells returns the positions that meet every pair, and only their number is used
    // here.
    std::size_t size = 0;
    return Number(double(MatchingCells(a, CriteriaPairs(a, 0), size).size()));
}

struct Shape {
    // Defaults to 1 × 1, the shape ShapeOf gives a single value.
    int rows = 1;
    int columns = 1;
    bool operator==(const Shape&) const = default;
};

// The rows and columns of a range (of one area) or an array.
Shape ShapeOf(const Value& value)
{
    if (const auto* array = std::get_if<Array>(&value))
        return {array->rows, array->columns};
    if (const auto* reference = std::get_if<Reference>(&value)) {
        // A reference of several areas has no single shape and is #VALUE!.
        if (reference->areas.size() != 1)
            throw FormulaError{CellError::Value};
        return {reference->areas.front().rows(), reference->areas.front().columns()};
    }
    return {};
}

// The numbers at `positions` (row by row in `columns` columns) of argument i, counted from
// its top-left cell: the cells AVERAGEIF averages, in the criteria range's shape.
std::vector<double> NumbersAt(const Arguments& a, int i, int columns, const std::vector<std::size_t>& positions)
{
    // Positions index the criteria range row by row: with 3 columns, position 4 is row 1, column
    // 1. For a reference, the cell is read at that offset from the area's top-left corner, even
    // past the area's own size, so the averaged range takes the criteria range's shape. For an
    // array, positions outside it are skipped. An error in an averaged cell is thrown, and other
    // non-numbers are ignored.
    std::vector<double> numbers;
    const auto add = [&](const CellValue& value) {
        if (value.type == CellType::Error)
            throw FormulaError{value.error};
        if (value.type == CellType::Number)
            numbers.push_back(value.number);
    };
    if (const auto* reference = std::get_if<Reference>(&a.value(i))) {
        if (reference->areas.size() != 1)
            throw FormulaError{CellError::Value};
        const Area& area = reference->areas.front();
        for (const std::size_t position : positions) {
            add(CellAt(a.workbook(), area.firstSheet, area.cells.firstRow + int(position / std::size_t(columns)),
                       area.cells.firstColumn + int(position % std::size_t(columns))));
        }
        return numbers;
    }
    const Array values = a.array(i);
    for (const std::size_t position : positions) {
        const int row = int(position / std::size_t(columns));
        const int column = int(position % std::size_t(columns));
        if (row < values.rows && column < values.columns)
            add(values.at(row, column));
    }
    return numbers;
}

CellValue AverageIf(const Arguments& a)
{
    std::size_t size = 0;
    const std::vector<std::size_t> matching = MatchingCells(a, {{0, 1}}, size);
    // Without a third argument, the criteria range itself is averaged. If no number matches, Mean
    // gets an empty list and gives #DIV/0!.
    const int averaged = a.isMissing(2) ? 0 : 2;
    return Number(Mean(NumbersAt(a, averaged, ShapeOf(a.value(0)).columns, matching)));
}

CellValue AverageIfs(const Arguments& a)
{
    // In AVERAGEIFS the averaged range comes first. It must have the same shape as the first
    // criteria range, or the result is #VALUE!, and the pairs start at argument 1.
    const Shape shape = ShapeOf(a.value(0));
    if (!(ShapeOf(a.value(1)) == shape))
        throw FormulaError{CellError::Value};
    std::size_t size = 0;
    const std::vector<std::size_t> matching = MatchingCells(a, CriteriaPairs(a, 1), size);
    return Number(Mean(NumbersAt(a, 0, shape.columns, matching)));
}

// ---- Pairs of numbers: correlation and simple regression --------------------------------

// The sums of a simple regression of y on x over the pairs where both are numbers.
struct PairSums {
    // The number of pairs used, kept as a double for the divisions below.
    double n = 0;
    double meanX = 0;
    double meanY = 0;
    double xx = 0;   // sum of squared deviations of x
    // The sum of squared deviations of y.
    double yy = 0;
    double xy = 0;   // sum of products of deviations
};

// Ranges of y and x of the same size (#VALUE! otherwise).
PairSums Paired(const Arguments& a, int yArgument, int xArgument)
{
    // Sizes are compared as cell counts, not shapes, so a row of 3 pairs with a column of 3. The
    // first pass finds the means and the second the deviation sums. With no pairs every sum stays
    // 0, and the callers then fail on that zero.
    if (Size(a.value(yArgument)) != Size(a.value(xArgument)))
        throw FormulaError{CellError::Value};
    const std::vector<std::pair<double, double>> pairs = a.pairedNumbers(yArgument, xArgument);
    PairSums sums;
    sums.n = double(pairs.size());
    if (pairs.empty())
        return sums;
    for (const auto& [y, x] : pairs) {
        sums.meanX += x;
        sums.meanY += y;
    }
    sums.meanX /= sums.n;
    sums.meanY /= sums.n;
    for (const auto& [y, x] : pairs) {
        sums.xx += (x - sums.meanX) * (x - sums.meanX);
        sums.yy += (y - sums.meanY) * (y - sums.meanY);
        sums.xy += (x - sums.meanX) * (y - sums.meanY);
    }
    return sums;
}

double Correlation(const PairSums& sums)
{
    // For x {1, 2, 3} and y {2, 4, 6}: xx is 2, yy is 8 and xy is 4, giving 4 / √16 = 1. A range
    // without spread, or no pairs at all, is #DIV/0!.
    if (sums.xx == 0 || sums.yy == 0)
        throw FormulaError{CellError::Div0};
    return sums.xy / std::sqrt(sums.xx * sums.yy);
}

double Slope(const PairSums& sums)
{
    // With the data above, the slope is 4 / 2 = 2, and the intercept below is 4 − 2 × 2 = 0.
    if (sums.xx == 0)
        throw FormulaError{CellError::Div0};
    return sums.xy / sums.xx;
}

double Intercept(const PairSums& sums) { return sums.meanY - Slope(sums) * sums.meanX; }

CellValue Correl(const Arguments& a) { return Number(Correlation(Paired(a, 0, 1))); }
// RSQ squares the same correlation, so its errors are the same.
CellValue RSquared(const Arguments& a) { return Number(std::pow(Correlation(Paired(a, 0, 1)), 2)); }
CellValue SlopeOf(const Arguments& a) { return Number(Slope(Paired(a, 0, 1))); }
CellValue InterceptOf(const Arguments& a) { return Number(Intercept(Paired(a, 0, 1))); }

CellValue Forecast(const Arguments& a)
{
    // The x to forecast comes first, then the known y and the known x: FORECAST(4, {2, 4, 6}, {1,
    // 2, 3}) is 0 + 2 × 4 = 8.
    const double x = a.number(0);
    const PairSums sums = Paired(a, 1, 2);
    return Number(Intercept(sums) + Slope(sums) * x);
}

CellValue StandardErrorOfY(const Arguments& a)
{
    const PairSums sums = Paired(a, 0, 1);
    // yy − xy × slope is the residual sum of squares (yy − xy² / xx), taken over n − 2 degrees of
    // freedom; fewer than three pairs is #DIV/0!. A perfect line, such as the data above, gives 0.
    if (sums.n < 3)
        throw FormulaError{CellError::Div0};
    return Number(std::sqrt((sums.yy - sums.xy * Slope(sums)) / (sums.n - 2)));
}

CellValue CovariancePopulation(const Arguments& a)
{
    const PairSums sums = Paired(a, 0, 1);
    // Divides by n; no pairs is #DIV/0!.
    if (sums.n == 0)
        throw FormulaError{CellError::Div0};
    return Number(sums.xy / sums.n);
}

CellValue CovarianceSample(const Arguments& a)
{
    const PairSums sums = Paired(a, 0, 1);
    // Divides by n − 1; fewer than two pairs is #VALUE!, not #DIV/0!.
    if (sums.n < 2)
        throw FormulaError{CellError::Value};
    return Number(sums.xy / (sums.n - 1));
}

// The chi-squared test of observed against expected counts of the same shape (#N/A
// otherwise), with (rows - 1)(columns - 1) degrees of freedom, or n - 1 for a line.
CellValue ChiSquaredTest(const Arguments& a)
{
    // The shapes are compared first, so a mismatch is #N/A, and a zero expected count is #DIV/0!.
    // A 2 × 3 table has 1 × 2 = 2 degrees of freedom and a row of 5 has 4, while a single cell has
    // 0 and is #NUM!. The result is the right tail beyond the statistic.
    const Shape shape = ShapeOf(a.value(0));
    if (!(ShapeOf(a.value(1)) == shape))
        throw FormulaError{CellError::NA};
    double statistic = 0;
    for (const auto& [observed, expected] : a.pairedNumbers(0, 1)) {
        if (expected == 0)
            throw FormulaError{CellError::Div0};
        statistic += (observed - expected) * (observed - expected) / expected;
    }
    const int degrees = shape.rows > 1 && shape.columns > 1 ? (shape.rows - 1) * (shape.columns - 1)
                                                            : std::max(shape.rows, shape.columns) - 1;
    Require(degrees >= 1);
    return Distributed([&] { return bm::cdf(bm::complement(bm::chi_squared_distribution<>(degrees), statistic)); });
}

// ---- Least squares with several variables: LINEST, TREND, GROWTH ----------------------------

// Known values of a regression: y, and the x of each variable for each observation.
struct KnownValues {
    // One y per observation, taken row by row from y's matrix.
    std::vector<double> y;
    std::vector<std::vector<double>> x;   // [observation][variable]
    bool inRows = false;                  // y is a row: the variables of x are its rows
};

// The numbers of a matrix, row by row.
std::vector<double> Flattened(const std::vector<std::vector<double>>& matrix)
{
    // {{1, 2}, {3}} gives {1, 2, 3}.
    std::vector<double> numbers;
    for (const auto& row : matrix)
        numbers.insert(numbers.end(), row.begin(), row.end());
    return numbers;
}

// Known y (argument 0) and x (argument 1; 1, 2, 3, ... when missing). x of y's size is one
// variable; a y column takes x's columns as variables, a y row its rows; else #REF!.
KnownValues Known(const Arguments& a)
{
    // numberMatrix gives rows of numbers, and y counts as a row whenever it has one row, so a
    // single cell counts as a row too. A y column with x of n rows takes each x row as an
    // observation: y 5 × 1 with x 5 × 2 gives two variables. A y row with x rows of n numbers
    // takes each x row as a variable and transposes them: y 1 × 4 with x 2 × 4 gives four
    // observations of two variables.
    const std::vector<std::vector<double>> yMatrix = a.numberMatrix(0);
    KnownValues known;
    known.y = Flattened(yMatrix);
    known.inRows = yMatrix.size() == 1;
    const std::size_t n = known.y.size();
    if (a.isMissing(1)) {
        for (std::size_t i = 0; i < n; ++i)
            known.x.push_back({double(i + 1)});
        return known;
    }
    const std::vector<std::vector<double>> xMatrix = a.numberMatrix(1);
    const std::vector<double> xNumbers = Flattened(xMatrix);
    if (xNumbers.size() == n) {
        for (const double x : xNumbers)
            known.x.push_back({x});
    } else if (!known.inRows && yMatrix.front().size() == 1 && xMatrix.size() == n) {
        known.x = xMatrix;
    } else if (known.inRows && xMatrix.front().size() == n) {
        known.x.assign(n, {});
        for (const auto& variable : xMatrix) {
            for (std::size_t i = 0; i < n; ++i)
                known.x[i].push_back(variable[i]);
        }
    } else {
        throw FormulaError{CellError::Ref};
    }
    return known;
}

// The inverse of the normal equations' matrix (symmetric, positive semi-definite) by sweeping
// its variables in turn. A variable that adds nothing to those before it (no variance, or a
// combination of them) is left out, as spreadsheets drop collinear x: its row and column
// stay 0, so its coefficient is 0. `used` counts the variables kept.
std::vector<std::vector<double>> Inverse(std::vector<std::vector<double>> matrix, std::size_t& used)
{
    // diagonal keeps the starting variances, so the skip test compares what is left of each with
    // what it started with. A variable is skipped when its remainder is at or below 1e-10 of its
    // start, or when the start is not positive (NaN included). Sweeping k divides row k by the
    // pivot and removes it from every other row; it stores −factor/pivot in column k and 1/pivot
    // on the diagonal. After all the sweeps, the block of kept variables holds its inverse.
    const std::size_t size = matrix.size();
    std::vector<double> diagonal(size);
    for (std::size_t k = 0; k < size; ++k)
        diagonal[k] = matrix[k][k];
    std::vector<bool> swept(size, false);
    used = 0;
    for (std::size_t k = 0; k < size; ++k) {
        // What is left of the variable's variance once those before it explain theirs.
        const double pivot = matrix[k][k];
        // For [[a, 2a], [2a, 4a]], whose second variable is twice the first, sweeping 0 gives
        // [[1/a, 2], [−2, 0]]. The pivot 0 at k 1 is skipped, and zeroing then leaves [[1/a, 0],
        // [0, 0]] with used 1.
        if (!(diagonal[k] > 0) || pivot <= 1e-10 * diagonal[k])
            continue;
        for (std::size_t j = 0; j < size; ++j)
            matrix[k][j] /= pivot;
        for (std::size_t i = 0; i < size; ++i) {
            if (i == k)
                continue;
            const double factor = matrix[i][k];
            for (std::size_t j = 0; j < size; ++j)
                matrix[i][j] -= factor * matrix[k][j];
            matrix[i][k] = -factor / pivot;
        }
        matrix[k][k] = 1 / pivot;
        swept[k] = true;
        ++used;
    }
    // Entries in a skipped variable's row or column hold partial sweep results. They are set to 0,
    // which gives that variable a slope of 0.
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j) {
            if (!swept[i] || !swept[j])
                matrix[i][j] = 0;
        }
    }
    return matrix;
}

struct LinearFit {
    std::vector<double> slopes;                  // one per variable
    double intercept = 0;
    std::vector<std::vector<double>> inverse;    // of the (centred) normal equations' matrix
    std::vector<double> meanX;                   // 0 without an intercept
    double n = 0;
    // The regression sum is measured around the mean of y, which stays 0 without an intercept.
    double sumOfSquaresResidual = 0;
    double sumOfSquaresRegression = 0;
    double degrees = 0;                          // of freedom of the residuals
    double used = 0;                             // variables kept, not collinear

    // The intercept plus each slope times its x; x must hold one value per variable.
    double predicted(const std::vector<double>& x) const
    {
        double y = intercept;
        for (std::size_t j = 0; j < slopes.size(); ++j)
            y += slopes[j] * x[j];
        return y;
    }
};

// Least squares of y on the variables, with an intercept or through the origin. With an
// intercept the data are centred first, which keeps the normal equations well conditioned.
LinearFit Fit(const KnownValues& known, bool withIntercept)
{
    // Trace for y {2, 4, 6} and x {1, 2, 3} with an intercept: means 2 and 4, normal [[2]],
    // moments [4], inverse [[0.5]], slope 2 and intercept 0. That gives residual 0, regression 8
    // and degrees 3 − 1 − 1 = 1. Without an intercept the means stay 0, so normal and moments are
    // raw sums of products and the intercept comes out 0.
    const std::size_t n = known.y.size();
    const std::size_t variables = known.x.front().size();
    LinearFit fit;
    fit.n = double(n);
    fit.meanX.assign(variables, 0);
    double meanY = 0;
    if (withIntercept) {
        for (std::size_t i = 0; i < n; ++i) {
            meanY += known.y[i];
            for (std::size_t j = 0; j < variables; ++j)
                fit.meanX[j] += known.x[i][j];
        }
        meanY /= fit.n;
        for (double& mean : fit.meanX)
            mean /= fit.n;
    }
    std::vector<std::vector<double>> normal(variables, std::vector<double>(variables, 0));
    std::vector<double> moments(variables, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < variables; ++j) {
            const double xj = known.x[i][j] - fit.meanX[j];
            moments[j] += xj * (known.y[i] - meanY);
            for (std::size_t k = 0; k < variables; ++k)
                normal[j][k] += xj * (known.x[i][k] - fit.meanX[k]);
        }
    }
    std::size_t used = 0;
    fit.inverse = Inverse(normal, used);
    fit.used = double(used);
    fit.slopes.assign(variables, 0);
    for (std::size_t j = 0; j < variables; ++j) {
        for (std::size_t k = 0; k < variables; ++k)
            fit.slopes[j] += fit.inverse[j][k] * moments[k];
    }
    fit.intercept = meanY;
    for (std::size_t j = 0; j < variables; ++j)
        fit.intercept -= fit.slopes[j] * fit.meanX[j];
    for (std::size_t i = 0; i < n; ++i) {
        const double predicted = fit.predicted(known.x[i]);
        fit.sumOfSquaresResidual += (known.y[i] - predicted) * (known.y[i] - predicted);
        fit.sumOfSquaresRegression += (predicted - meanY) * (predicted - meanY);
    }
    // Each kept variable, and the intercept when there is one, costs one degree of freedom;
    // dropped collinear variables cost none.
    fit.degrees = fit.n - fit.used - (withIntercept ? 1 : 0);
    return fit;
}

// LINEST: the slopes (last variable first) and the intercept; with statistics TRUE four more
// rows: their standard errors; R², the standard error of y; F, the degrees of freedom; the
// regression and residual sums of squares.
Value Linest(const Arguments& a)
{
    const bool withIntercept = a.boolean(2, true);
    const LinearFit fit = Fit(Known(a), withIntercept);
    const int variables = int(fit.slopes.size());
    const bool statistics = a.boolean(3, false);
    // The result starts filled with #N/A, which stays wherever nothing is written: the unused
    // cells of rows 2 to 4 and, without an intercept, the intercept's standard error. Slope j goes
    // to column variables − 1 − j, so with two variables the second slope is in column 0.
    Array result(statistics ? 5 : 1, variables + 1, Error(CellError::NA));
    for (int j = 0; j < variables; ++j)
        result.at(0, variables - 1 - j) = Number(fit.slopes[std::size_t(j)]);
    result.at(0, variables) = Number(fit.intercept);
    if (!statistics)
        return result;
    // Without degrees of freedom left there is no error to estimate: #NUM!.
    const auto standardError = [&](double spread) {
        // The standard error is √(residual sum / degrees × spread). spread is the inverse's
        // diagonal entry for a slope, and 1/n + meanXᵀ · inverse · meanX for the intercept.
        return fit.degrees > 0 ? Number(std::sqrt(fit.sumOfSquaresResidual / fit.degrees * spread))
                               : Error(CellError::Num);
    };
    for (int j = 0; j < variables; ++j)
        result.at(1, variables - 1 - j) = standardError(fit.inverse[std::size_t(j)][std::size_t(j)]);
    if (withIntercept) {
        double spread = 1 / fit.n;
        for (std::size_t j = 0; j < fit.meanX.size(); ++j) {
            for (std::size_t k = 0; k < fit.meanX.size(); ++k)
                spread += fit.meanX[j] * fit.inverse[j][k] * fit.meanX[k];
        }
        result.at(1, variables) = standardError(spread);
    }
    const double total = fit.sumOfSquaresRegression + fit.sumOfSquaresResidual;
    // R² is the regression's share of the total sum of squares; a total of 0 is #NUM!.
    result.at(2, 0) = total > 0 ? Number(fit.sumOfSquaresRegression / total) : Error(CellError::Num);
    result.at(2, 1) = standardError(1);
    // F is the regression mean square over the residual mean square. A perfect fit has no residual
    // and so no F: the trace above (y {2, 4, 6}) gives a slope standard error of 0 and F #NUM!.
    const bool hasF = fit.degrees > 0 && fit.used > 0 && fit.sumOfSquaresResidual > 0;
    result.at(3, 0) = hasF ? Number(fit.sumOfSquaresRegression / fit.used / (fit.sumOfSquaresResidual / fit.degrees))
                           : Error(CellError::Num);
    result.at(3, 1) = Number(fit.degrees);
    result.at(4, 0) = Number(fit.sumOfSquaresRegression);
    result.at(4, 1) = Number(fit.sumOfSquaresResidual);
    return result;
}

// TREND and GROWTH: y of the fit at new x (argument 2, the known x when missing), in new x's
// shape for one variable, else one per observation of new x.
template<bool Exponential>
Value Projection(const Arguments& a)
{
    // GROWTH fits ln y, so every known y must be positive, and it takes exp of each prediction.
    // GROWTH({2, 4, 8}) fits ln y = ln 2 × x at x 1, 2, 3, gives 2, 4, 8 back, and gives 16 at new
    // x 4.
    KnownValues known = Known(a);
    if constexpr (Exponential) {
        for (double& y : known.y) {
            Require(y > 0);
            y = std::log(y);
        }
    }
    // Argument 3 chooses whether to fit an intercept; it is on by default.
    const LinearFit fit = Fit(known, a.boolean(3, true));
    const auto projected = [&](const std::vector<double>& x) {
        const double y = fit.predicted(x);
        return Number(Exponential ? std::exp(y) : y);
    };
    const std::size_t variables = fit.slopes.size();
    // Without new x, the known observations are predicted. With one variable the result keeps the
    // shape of x, or of y when x is missing; with more variables it is a row or a column, like y.
    if (a.isMissing(2)) {
        const int observations = int(known.x.size());
        const Shape shape = variables == 1 ? ShapeOf(a.value(a.isMissing(1) ? 0 : 1))
                            : known.inRows ? Shape{1, observations}
                                           : Shape{observations, 1};
        Array result(shape.rows, shape.columns);
        for (std::size_t i = 0; i < known.x.size(); ++i)
            result.values[i] = projected(known.x[i]);
        return result;
    }
    const std::vector<std::vector<double>> newX = a.numberMatrix(2);
    const int rows = int(newX.size());
    const int columns = int(newX.front().size());
    // One variable maps new x cell by cell: TREND({2, 4, 6}, {1, 2, 3}, {4, 5}) gives {8, 10}.
    if (variables == 1) {
        Array result(rows, columns);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                result.at(row, column) = projected({newX[std::size_t(row)][std::size_t(column)]});
        }
        return result;
    }
    // With several variables, new x must have one row per variable when y is a row, or one column
    // per variable when y is a column, else #REF!. Its other dimension counts the observations.
    if (std::size_t(known.inRows ? rows : columns) != variables)
        throw FormulaError{CellError::Ref};
    const int observations = known.inRows ? columns : rows;
    Array result(known.inRows ? 1 : observations, known.inRows ? observations : 1);
    for (int i = 0; i < observations; ++i) {
        std::vector<double> x(variables);
        for (std::size_t j = 0; j < variables; ++j)
            x[j] = known.inRows ? newX[j][std::size_t(i)] : newX[std::size_t(i)][j];
        result.values[std::size_t(i)] = projected(x);
    }
    return result;
}

// FREQUENCY: how many numbers fall in each bin (above the previous bin, up to this one), in
// the bins' order, and one more count for those above every bin; a column.
Value Frequency(const Arguments& a)
{
    // The bins keep their given order; order lists their indices sorted by value, stably, so equal
    // bins keep their order. Each number goes to the first sorted bin not below it and is counted
    // at that bin's original index, or in the extra last count. Numbers {1, 2, 3, 5, 9} with bins
    // {4, 2}: 1 and 2 fall in bin 2, 3 in bin 4, and 5 and 9 lie above, giving {1; 2; 2}. A
    // repeated bin value gets 0 after its first.
    const std::vector<double> numbers = a.numbersOf(0);
    const std::vector<double> bins = a.numbersOf(1);
    std::vector<std::size_t> order(bins.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return bins[i] < bins[j]; });
    std::vector<double> counts(bins.size() + 1, 0);
    for (const double number : numbers) {
        const auto bin = std::lower_bound(order.begin(), order.end(), number,
                                          [&](std::size_t i, double value) { return bins[i] < value; });
        ++counts[bin == order.end() ? bins.size() : *bin];
    }
    Array result(int(counts.size()), 1);
    for (std::size_t i = 0; i < counts.size(); ++i)
        result.values[i] = Number(counts[i]);
    return result;
}

// ---- Distributions -------------------------------------------------------------------------

CellValue NormalDistribution(const Arguments& a)
{
    // Argument 3 has no default, so cumulative must be given. A deviation of 0 or less is #NUM!.
    const double x = a.number(0);
    const double mean = a.number(1);
    const double deviation = a.number(2);
    const bool cumulative = a.boolean(3);
    Require(deviation > 0);
    return Distributed([&] {
        const bm::normal_distribution<> normal(mean, deviation);
        return cumulative ? bm::cdf(normal, x) : bm::pdf(normal, x);
    });
}

CellValue NormalInverse(const Arguments& a)
{
    // A probability of 0 or 1 would give an infinite quantile and is #NUM!. NORM.INV(0.5, 10, 2)
    // is the mean, 10.
    const double probability = a.number(0);
    const double mean = a.number(1);
    const double deviation = a.number(2);
    Require(probability > 0 && probability < 1 && deviation > 0);
    return Distributed([&] { return bm::quantile(bm::normal_distribution<>(mean, deviation), probability); });
}

// NORM.S.DIST, and NORMSDIST, which is always cumulative.
CellValue StandardNormalDistribution(const Arguments& a)
{
    const double z = a.number(0);
    // cumulative defaults to true because NORMSDIST passes only one argument.
    const bool cumulative = a.boolean(1, true);
    return Distributed([&] {
        const bm::normal_distribution<> normal;
        return cumulative ? bm::cdf(normal, z) : bm::pdf(normal, z);
    });
}

CellValue StandardNormalInverse(const Arguments& a)
{
    const double probability = a.number(0);
    Require(probability > 0 && probability < 1);
    return Distributed([&] { return bm::quantile(bm::normal_distribution<>(), probability); });
}

CellValue Standardize(const Arguments& a)
{
    // STANDARDIZE(12, 10, 2) is 1.
    const double x = a.number(0);
    const double mean = a.number(1);
    const double deviation = a.number(2);
    Require(deviation > 0);
    return Number((x - mean) / deviation);
}

// LOGNORM.DIST, and LOGNORMDIST, which is always cumulative. Nothing lies at x <= 0.
CellValue LognormalDistribution(const Arguments& a)
{
    // The deviation is checked first, so a bad deviation is #NUM! even where x ≤ 0 would give 0.
    // mean and deviation describe ln x.
    const double x = a.number(0);
    const double mean = a.number(1);
    const double deviation = a.number(2);
    const bool cumulative = a.boolean(3, true);
    Require(deviation > 0);
    if (x <= 0)
        return Number(0);
    return Distributed([&] {
        const bm::lognormal_distribution<> lognormal(mean, deviation);
        return cumulative ? bm::cdf(lognormal, x) : bm::pdf(lognormal, x);
    });
}

CellValue ChiSquaredDistribution(const Arguments& a)
{
    // A negative x is #NUM! here, while the right-tail version returns 1 for it.
    const double x = a.number(0);
    const double degrees = Degrees(a, 1);
    const bool cumulative = a.boolean(2);
    Require(x >= 0);
    return Distributed([&] {
        const bm::chi_squared_distribution<> chiSquared(degrees);
        return cumulative ? bm::cdf(chiSquared, x) : bm::pdf(chiSquared, x);
    });
}

// The right tail: all of it lies above a negative x.
CellValue ChiSquaredRightTail(const Arguments& a)
{
    const double x = a.number(0);
    const double degrees = Degrees(a, 1);
    // CHIDIST shares this function, so both names give 1 for x < 0, once the degrees have passed
    // their check.
    if (x < 0)
        return Number(1);
    return Distributed([&] { return bm::cdf(bm::complement(bm::chi_squared_distribution<>(degrees), x)); });
}

CellValue ChiSquaredInverse(const Arguments& a)
{
    const double probability = a.number(0);
    const double degrees = Degrees(a, 1);
    // A probability of 1 would give an infinite x, so only 0 ≤ p < 1 is allowed; the right-tail
    // inverse takes 0 < p ≤ 1 for the same reason from the other side.
    Require(probability >= 0 && probability < 1);
    return Distributed([&] { return bm::quantile(bm::chi_squared_distribution<>(degrees), probability); });
}

CellValue ChiSquaredRightInverse(const Arguments& a)
{
    // The complement form gives the x whose right tail holds the probability; CHIINV also uses
    // this function.
    const double probability = a.number(0);
    const double degrees = Degrees(a, 1);
    Require(probability > 0 && probability <= 1);
    return Distributed([&] {
        return bm::quantile(bm::complement(bm::chi_squared_distribution<>(degrees), probability));
    });
}

CellValue FDistribution(const Arguments& a)
{
    // Both degrees are truncated and checked like every degree argument here; an x below 0 is
    // #NUM!.
    const double x = a.number(0);
    const double degrees1 = Degrees(a, 1);
    const double degrees2 = Degrees(a, 2);
    const bool cumulative = a.boolean(3);
    Require(x >= 0);
    return Distributed([&] {
        const bm::fisher_f_distribution<> f(degrees1, degrees2);
        return cumulative ? bm::cdf(f, x) : bm::pdf(f, x);
    });
}

CellValue FRightTail(const Arguments& a)
{
    // FDIST's form: the probability above x.
    const double x = a.number(0);
    const double degrees1 = Degrees(a, 1);
    const double degrees2 = Degrees(a, 2);
    Require(x >= 0);
    return Distributed([&] { return bm::cdf(bm::complement(bm::fisher_f_distribution<>(degrees1, degrees2), x)); });
}

CellValue FInverse(const Arguments& a)
{
    // The quantile of the lower tail; FINV uses the right-tail inverse instead.
    const double probability = a.number(0);
    const double degrees1 = Degrees(a, 1);
    const double degrees2 = Degrees(a, 2);
    Require(probability >= 0 && probability < 1);
    return Distributed([&] { return bm::quantile(bm::fisher_f_distribution<>(degrees1, degrees2), probability); });
}

CellValue FRightInverse(const Arguments& a)
{
    const double probability = a.number(0);
    const double degrees1 = Degrees(a, 1);
    const double degrees2 = Degrees(a, 2);
    Require(probability > 0 && probability <= 1);
    return Distributed([&] {
        return bm::quantile(bm::complement(bm::fisher_f_distribution<>(degrees1, degrees2), probability));
    });
}

CellValue TDistribution(const Arguments& a)
{
    // x may be any number; only the degrees are checked.
    const double x = a.number(0);
    const double degrees = Degrees(a, 1);
    const bool cumulative = a.boolean(2);
    return Distributed([&] {
        const bm::students_t_distribution<> t(degrees);
        return cumulative ? bm::cdf(t, x) : bm::pdf(t, x);
    });
}

// TDIST(x, degrees, tails): the right tail above x >= 0, doubled for two tails.
CellValue TTails(const Arguments& a)
{
    const double x = a.number(0);
    const double degrees = Degrees(a, 1);
    // The tails count is truncated, so 2.7 counts as 2. TDIST(0, 10, 2) is 2 × 0.5 = 1.
    const double tails = Whole(a, 2);
    Require(x >= 0 && (tails == 1 || tails == 2));
    return Distributed([&] { return tails * bm::cdf(bm::complement(bm::students_t_distribution<>(degrees), x)); });
}

CellValue TInverse(const Arguments& a)
{
    const double probability = a.number(0);
    const double degrees = Degrees(a, 1);
    // The quantile of the lower tail, so probabilities below 0.5 give a negative x.
    Require(probability > 0 && probability < 1);
    return Distributed([&] { return bm::quantile(bm::students_t_distribution<>(degrees), probability); });
}

// TINV: the x whose two tails hold the probability.
CellValue TTwoTailedInverse(const Arguments& a)
{
    const double probability = a.number(0);
    const double degrees = Degrees(a, 1);
    // Half the probability goes in each tail: TINV(1, d) asks for the x with 0.5 above it, which
    // is 0.
    Require(probability > 0 && probability <= 1);
    return Distributed([&] {
        return bm::quantile(bm::complement(bm::students_t_distribution<>(degrees), probability / 2));
    });
}

CellValue ExponentialDistribution(const Arguments& a)
{
    const double x = a.number(0);
    // rate is λ: EXPON.DIST(1, 1, TRUE) is 1 − e⁻¹ ≈ 0.632.
    const double rate = a.number(1);
    const bool cumulative = a.boolean(2);
    Require(x >= 0 && rate > 0);
    return Distributed([&] {
        const bm::exponential_distribution<> exponential(rate);
        return cumulative ? bm::cdf(exponential, x) : bm::pdf(exponential, x);
    });
}

CellValue GammaDistribution(const Arguments& a)
{
    const double x = a.number(0);
    // shape and scale are passed in that order to Boost's gamma_distribution.
    const double shape = a.number(1);
    const double scale = a.number(2);
    const bool cumulative = a.boolean(3);
    Require(x >= 0 && shape > 0 && scale > 0);
    return Distributed([&] {
        const bm::gamma_distribution<> gamma(shape, scale);
        return cumulative ? bm::cdf(gamma, x) : bm::pdf(gamma, x);
    });
}

CellValue GammaInverse(const Arguments& a)
{
    const double probability = a.number(0);
    const double shape = a.number(1);
    const double scale = a.number(2);
    // Probability 1 would give an infinite x and is #NUM!; probability 0 is allowed.
    Require(probability >= 0 && probability < 1 && shape > 0 && scale > 0);
    return Distributed([&] { return bm::quantile(bm::gamma_distribution<>(shape, scale), probability); });
}

CellValue GammaLogarithm(const Arguments& a)
{
    const double x = a.number(0);
    // GAMMALN(5) is ln 4! = ln 24 ≈ 3.178.
    Require(x > 0);
    return Distributed([&] { return bm::lgamma(x); });
}

// BETA.DIST(x, alpha, beta, cumulative, [from 0], [to 1]): on the interval from..to.
CellValue BetaDistribution(const Arguments& a)
{
    const double x = a.number(0);
    const double alpha = a.number(1);
    const double beta = a.number(2);
    const bool cumulative = a.boolean(3);
    // x is mapped to 0..1 by (x − from) / (to − from), and the density is divided by the width so
    // that it still integrates to 1 over from..to. BETA.DIST(3, 2, 2, TRUE, 2, 4) maps 3 to 0.5
    // and gives 0.5 by symmetry.
    const double from = a.number(4, 0);
    const double to = a.number(5, 1);
    Require(alpha > 0 && beta > 0 && from < to && x >= from && x <= to);
    return Distributed([&] {
        const bm::beta_distribution<> distribution(alpha, beta);
        const double scaled = (x - from) / (to - from);
        return cumulative ? bm::cdf(distribution, scaled) : bm::pdf(distribution, scaled) / (to - from);
    });
}

CellValue BetaInverse(const Arguments& a)
{
    // The quantile on 0..1 is mapped back as from + (to − from) × q.
    const double probability = a.number(0);
    const double alpha = a.number(1);
    const double beta = a.number(2);
    const double from = a.number(3, 0);
    const double to = a.number(4, 1);
    Require(alpha > 0 && beta > 0 && from < to && probability >= 0 && probability <= 1);
    return Distributed([&] {
        return from + (to - from) * bm::quantile(bm::beta_distribution<>(alpha, beta), probability);
    });
}

CellValue BinomialDistribution(const Arguments& a)
{
    // Successes and trials are truncated, and successes must lie in 0..trials.
    const double successes = Whole(a, 0);
    const double trials = Whole(a, 1);
    const double probability = a.number(2);
    const bool cumulative = a.boolean(3);
    Require(successes >= 0 && successes <= trials && probability >= 0 && probability <= 1);
    return Distributed([&] {
        const bm::binomial_distribution<> binomial(trials, probability);
        return cumulative ? bm::cdf(binomial, successes) : bm::pdf(binomial, successes);
    });
}

// BINOM.INV: the fewest successes whose cumulative probability reaches alpha.
CellValue BinomialInverse(const Arguments& a)
{
    // Boost's discrete quantile with integer_round_up returns a whole number rounded up, so the
    // result is the smallest k whose cumulative probability is at least alpha.
    const double trials = Whole(a, 0);
    const double probability = a.number(1);
    const double alpha = a.number(2);
    Require(trials >= 0 && probability >= 0 && probability <= 1 && alpha >= 0 && alpha <= 1);
    using RoundUp = bm::policies::policy<bm::policies::discrete_quantile<bm::policies::integer_round_up>>;
    return Distributed([&] {
        return bm::quantile(bm::binomial_distribution<double, RoundUp>(trials, probability), alpha);
    });
}

// NEGBINOM.DIST(failures, successes, probability, cumulative): failures before the
// successes-th success.
CellValue NegativeBinomialDistribution(const Arguments& a)
{
    // Boost's negative_binomial_distribution(successes, p) has failures as its variable, so
    // failures is what cdf and pdf receive.
    const double failures = Whole(a, 0);
    const double successes = Whole(a, 1);
    const double probability = a.number(2);
    const bool cumulative = a.boolean(3);
    Require(failures >= 0 && successes >= 1 && probability >= 0 && probability <= 1);
    return Distributed([&] {
        const bm::negative_binomial_distribution<> negativeBinomial(successes, probability);
        return cumulative ? bm::cdf(negativeBinomial, failures) : bm::pdf(negativeBinomial, failures);
    });
}

// HYPGEOM.DIST(sample successes, sample size, population successes, population size, cumulative).
CellValue HypergeometricDistribution(const Arguments& a)
{
    // All four counts are truncated. Boost takes the population successes, the sample size and the
    // population size, in that order, as unsigned; they are converted only after the 4e9 bound on
    // the population size, which the other two may not exceed.
    const double sampleSuccesses = Whole(a, 0);
    const double sampleSize = Whole(a, 1);
    const double populationSuccesses = Whole(a, 2);
    const double populationSize = Whole(a, 3);
    const bool cumulative = a.boolean(4);
    Require(sampleSuccesses >= 0 && sampleSize >= 0 && populationSuccesses >= 0 && populationSize <= 4e9
            && sampleSize <= populationSize && populationSuccesses <= populationSize);
    return Distributed([&] {
        const bm::hypergeometric_distribution<> hypergeometric{unsigned(populationSuccesses), unsigned(sampleSize),
                                                                unsigned(populationSize)};
        const auto successes = unsigned(sampleSuccesses);
        return cumulative ? bm::cdf(hypergeometric, successes) : bm::pdf(hypergeometric, successes);
    });
}

// POISSON.DIST: a mean of 0 has all of it at 0.
CellValue PoissonDistribution(const Arguments& a)
{
    // x is truncated. With mean 0 all the probability is at 0, so the cumulative is 1 for any x
    // and the density is 1 only at x 0, both without calling Boost.
    const double x = Whole(a, 0);
    const double mean = a.number(1);
    const bool cumulative = a.boolean(2);
    Require(x >= 0 && mean >= 0);
    if (mean == 0)
        return Number(cumulative || x == 0 ? 1 : 0);
    return Distributed([&] {
        const bm::poisson_distribution<> poisson(mean);
        return cumulative ? bm::cdf(poisson, x) : bm::pdf(poisson, x);
    });
}

// CONFIDENCE.NORM and CONFIDENCE.T: half the width of the confidence interval of a mean.
template<bool Student>
CellValue Confidence(const Arguments& a)
{
    // The critical value leaves alpha/2 in the right tail of the standard normal, or of Student's
    // t with size − 1 degrees. Size 1 leaves t no degrees and is #DIV/0!. CONFIDENCE.NORM(0.05, 2,
    // 100) is about 1.96 × 2 / 10 ≈ 0.392.
    const double alpha = a.number(0);
    const double deviation = a.number(1);
    const double size = Whole(a, 2);
    Require(alpha > 0 && alpha < 1 && deviation > 0 && size >= 1);
    if (Student && size == 1)
        throw FormulaError{CellError::Div0};
    return Distributed([&] {
        const double tail = alpha / 2;
        const double critical = Student ? bm::quantile(bm::complement(bm::students_t_distribution<>(size - 1), tail))
                                        : bm::quantile(bm::complement(bm::normal_distribution<>(), tail));
        return critical * deviation / std::sqrt(size);
    });
}

CellValue Fisher(const Arguments& a)
{
    const double x = a.number(0);
    // atanh, so |x| must be below 1: FISHER(0.5) ≈ 0.549.
    Require(x > -1 && x < 1);
    return Number(std::atanh(x));
}

// The inverse, tanh, takes any number.
CellValue FisherInverse(const Arguments& a) { return Number(std::tanh(a.number(0))); }

CellValue Permutations(const Arguments& a)
{
    // n! / (n − k)! by falling_factorial: PERMUT(5, 2) is 5 × 4 = 20. k is kept below 4e9 before
    // it becomes unsigned.
    const double n = Whole(a, 0);
    const double chosen = Whole(a, 1);
    Require(n > 0 && chosen >= 0 && chosen <= n && chosen < 4e9);
    return Distributed([&] { return bm::falling_factorial(n, unsigned(chosen)); });
}

// Short names for the flags and categories that Table uses.
constexpr auto Lifted = Function::Lifted;
constexpr auto ArrayArguments = Function::ArrayArguments;
constexpr auto Many = Function::Many;
constexpr auto Statistical = FunctionCategory::Statistical;
constexpr auto Compatibility = FunctionCategory::Compatibility;

// Each row gives the name, the category, the least and most argument counts (Many for no limit),
// the implementation and the flags. Rows whose implementation is nullptr give, last, a function
// that returns a whole Value instead, as LINEST and FREQUENCY return arrays. COUNTIF shares
// CountIfs. Among the former names, CHIDIST and FDIST map to the right-tail functions and TDIST to
// TTails.
constexpr Function Table[] = {
    {"AVEDEV", Statistical, 1, Many, AverageDeviation},
    {"AVERAGE", Statistical, 1, Many, Average},
    {"AVERAGEA", Statistical, 1, Many, AverageA},
    {"AVERAGEIF", Statistical, 2, 3, AverageIf},
    {"AVERAGEIFS", Statistical, 3, Many, AverageIfs},
    {"BETA.DIST", Statistical, 4, 6, BetaDistribution, Lifted},
    {"BETA.INV", Statistical, 3, 5, BetaInverse, Lifted},
    {"BINOM.DIST", Statistical, 4, 4, BinomialDistribution, Lifted},
    {"BINOM.INV", Statistical, 3, 3, BinomialInverse, Lifted},
    {"CHISQ.DIST", Statistical, 3, 3, ChiSquaredDistribution, Lifted},
    {"CHISQ.DIST.RT", Statistical, 2, 2, ChiSquaredRightTail, Lifted},
    {"CHISQ.INV", Statistical, 2, 2, ChiSquaredInverse, Lifted},
    {"CHISQ.INV.RT", Statistical, 2, 2, ChiSquaredRightInverse, Lifted},
    {"CHISQ.TEST", Statistical, 2, 2, ChiSquaredTest, ArrayArguments},
    {"CONFIDENCE.NORM", Statistical, 3, 3, Confidence<false>, Lifted},
    {"CONFIDENCE.T", Statistical, 3, 3, Confidence<true>, Lifted},
    {"CORREL", Statistical, 2, 2, Correl, ArrayArguments},
    {"COUNT", Statistical, 1, Many, Count},
    {"COUNTA", Statistical, 1, Many, CountValues},
    {"COUNTBLANK", Statistical, 1, 1, CountBlank},
    {"COUNTIF", Statistical, 2, 2, CountIfs},
    {"COUNTIFS", Statistical, 2, Many, CountIfs},
    {"COVARIANCE.P", Statistical, 2, 2, CovariancePopulation, ArrayArguments},
    {"COVARIANCE.S", Statistical, 2, 2, CovarianceSample, ArrayArguments},
    {"DEVSQ", Statistical, 1, Many, DeviationSquares},
    {"EXPON.DIST", Statistical, 3, 3, ExponentialDistribution, Lifted},
    {"F.DIST", Statistical, 4, 4, FDistribution, Lifted},
    {"F.INV", Statistical, 3, 3, FInverse, Lifted},
    {"FISHER", Statistical, 1, 1, Fisher, Lifted},
    {"FISHERINV", Statistical, 1, 1, FisherInverse, Lifted},
    {"FORECAST", Statistical, 3, 3, Forecast, ArrayArguments},
    {"FREQUENCY", Statistical, 2, 2, nullptr, ArrayArguments, Frequency},
    {"GAMMA.DIST", Statistical, 4, 4, GammaDistribution, Lifted},
    {"GAMMA.INV", Statistical, 3, 3, GammaInverse, Lifted},
    {"GAMMALN", Statistical, 1, 1, GammaLogarithm, Lifted},
    {"GEOMEAN", Statistical, 1, Many, GeometricMean},
    {"GROWTH", Statistical, 1, 4, nullptr, ArrayArguments, Projection<true>},
    {"HARMEAN", Statistical, 1, Many, HarmonicMean},
    {"HYPGEOM.DIST", Statistical, 5, 5, HypergeometricDistribution, Lifted},
    {"INTERCEPT", Statistical, 2, 2, InterceptOf, ArrayArguments},
    {"KURT", Statistical, 1, Many, Kurtosis},
    {"LARGE", Statistical, 2, 2, KthNumber<true>, ArrayArguments},
    {"LINEST", Statistical, 1, 4, nullptr, ArrayArguments, Linest},
    {"LOGNORM.DIST", Statistical, 4, 4, LognormalDistribution, Lifted},
    {"MAX", Statistical, 1, Many, Extreme<true, Counting::Numbers>},
    {"MAXA", Statistical, 1, Many, Extreme<true, Counting::Values>},
    {"MEDIAN", Statistical, 1, Many, Median},
    {"MIN", Statistical, 1, Many, Extreme<false, Counting::Numbers>},
    {"MINA", Statistical, 1, Many, Extreme<false, Counting::Values>},
    {"MODE.SNGL", Statistical, 1, Many, Mode},
    {"NEGBINOM.DIST", Statistical, 4, 4, NegativeBinomialDistribution, Lifted},
    {"NORM.DIST", Statistical, 4, 4, NormalDistribution, Lifted},
    {"NORM.INV", Statistical, 3, 3, NormalInverse, Lifted},
    {"NORM.S.DIST", Statistical, 2, 2, StandardNormalDistribution, Lifted},
    {"NORM.S.INV", Statistical, 1, 1, StandardNormalInverse, Lifted},
    {"PEARSON", Statistical, 2, 2, Correl, ArrayArguments},
    {"PERCENTILE.INC", Statistical, 2, 2, PercentileInclusive, ArrayArguments},
    {"PERCENTRANK.INC", Statistical, 2, 3, PercentRankInclusive, ArrayArguments},
    {"PERMUT", Statistical, 2, 2, Permutations, Lifted},
    {"POISSON.DIST", Statistical, 3, 3, PoissonDistribution, Lifted},
    {"QUARTILE.INC", Statistical, 2, 2, QuartileInclusive, ArrayArguments},
    {"RANK.EQ", Statistical, 2, 3, Rank},
    {"RSQ", Statistical, 2, 2, RSquared, ArrayArguments},
    {"SKEW", Statistical, 1, Many, Skew},
    {"SLOPE", Statistical, 2, 2, SlopeOf, ArrayArguments},
    {"SMALL", Statistical, 2, 2, KthNumber<false>, ArrayArguments},
    {"STANDARDIZE", Statistical, 3, 3, Standardize, Lifted},
    {"STDEV.P", Statistical, 1, Many, StandardDeviation<false>},
    {"STDEV.S", Statistical, 1, Many, StandardDeviation<true>},
    {"STEYX", Statistical, 2, 2, StandardErrorOfY, ArrayArguments},
    {"T.DIST", Statistical, 3, 3, TDistribution, Lifted},
    {"T.INV", Statistical, 2, 2, TInverse, Lifted},
    {"TREND", Statistical, 1, 4, nullptr, ArrayArguments, Projection<false>},
    {"VAR.P", Statistical, 1, Many, VarianceOf<false>},
    {"VAR.S", Statistical, 1, Many, VarianceOf<true>},

    {"BINOMDIST", Compatibility, 4, 4, BinomialDistribution, Lifted},
    {"CHIDIST", Compatibility, 2, 2, ChiSquaredRightTail, Lifted},
    {"CHIINV", Compatibility, 2, 2, ChiSquaredRightInverse, Lifted},
    {"CONFIDENCE", Compatibility, 3, 3, Confidence<false>, Lifted},
    {"COVAR", Compatibility, 2, 2, CovariancePopulation, ArrayArguments},
    {"EXPONDIST", Compatibility, 3, 3, ExponentialDistribution, Lifted},
    {"FDIST", Compatibility, 3, 3, FRightTail, Lifted},
    {"FINV", Compatibility, 3, 3, FRightInverse, Lifted},
    {"LOGNORMDIST", Compatibility, 3, 3, LognormalDistribution, Lifted},
    {"MODE", Compatibility, 1, Many, Mode},
    {"NORMDIST", Compatibility, 4, 4, NormalDistribution, Lifted},
    {"NORMINV", Compatibility, 3, 3, NormalInverse, Lifted},
    {"NORMSDIST", Compatibility, 1, 1, StandardNormalDistribution, Lifted},
    {"NORMSINV", Compatibility, 1, 1, StandardNormalInverse, Lifted},
    {"PERCENTILE", Compatibility, 2, 2, PercentileInclusive, ArrayArguments},
    {"PERCENTRANK", Compatibility, 2, 3, PercentRankInclusive, ArrayArguments},
    {"POISSON", Compatibility, 3, 3, PoissonDistribution, Lifted},
    {"QUARTILE", Compatibility, 2, 2, QuartileInclusive, ArrayArguments},
    {"RANK", Compatibility, 2, 3, Rank},
    {"STDEV", Compatibility, 1, Many, StandardDeviation<true>},
    {"STDEVP", Compatibility, 1, Many, StandardDeviation<false>},
    {"TDIST", Compatibility, 3, 3, TTails, Lifted},
    {"TINV", Compatibility, 2, 2, TTwoTailedInverse, Lifted},
    {"VAR", Compatibility, 1, Many, VarianceOf<true>},
    {"VARP", Compatibility, 1, Many, VarianceOf<false>},
};

} // namespace

std::span<const Function> StatisticalFunctions()
{
    // Table is a constexpr array with static storage, so the span stays valid for the whole
    // program.
    return Table;
}

} // namespace spreadsheet::formula
