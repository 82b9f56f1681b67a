/*
 * Implements the spreadsheet's math and trigonometry functions and publishes them as a constant
 * table that MathFunctions returns as a span. Each entry pairs a name, argument counts and flags
 * with a function that reads its inputs through Arguments and returns a CellValue, or a Value for
 * the array results of MINVERSE and MMULT. Failures are reported by throwing FormulaError with
 * #NUM!, #DIV/0! or #VALUE!. Shared helpers hold the common rules: Finite turns overflow and NaN
 * into #NUM!, AsShown snaps a quotient to its 15 significant digits before it is rounded or
 * floored, NonNegativeInteger vets whole-number arguments, and Eliminate serves both MDETERM and
 * MINVERSE.
 */
#include "spreadsheet/formula/Criteria.h"
#include "spreadsheet/formula/Functions.h"

#include <boost/math/special_functions/binomial.hpp>
#include <boost/math/special_functions/factorials.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <numeric>

namespace spreadsheet::formula {

namespace {

// ---- Shared pieces -----------------------------------------------------------------

// A result that overflowed or left the function's domain is #NUM!.
double Finite(double number)
{
    // NaN from a domain error and plus or minus infinity from overflow both fail this test; every
    // other double, zero included, passes through unchanged.
    if (!std::isfinite(number))
        throw FormulaError{CellError::Num};
    return number;
}

// Most results go through this wrapper, so a NaN or infinity becomes #NUM! rather than being
// stored in a cell.
CellValue FiniteNumber(double number)
{
    return Number(Finite(number));
}

// The number as its 15 significant digits show it: 2.675 * 100 is 267.49999999999997 in
// binary, but 267.5 as written, which is what rounding must see. From 1e15 on those digits
// have no decimals left: the number stays as it is.
double AsShown(double number)
{
    if (number == 0 || !std::isfinite(number) || std::abs(number) >= 1e15)
        return number;
    char digits[32];
    // Writes at most 15 significant digits in general format, which fits the 32-byte buffer, then
    // parses them back into number, so 267.49999999999997 comes back as 267.5.
    const auto written = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::general, 15);
    std::from_chars(digits, written.ptr, number);
    return number;
}

// The three ways RoundInteger settles a value to a whole number; Table maps them to ROUND, to
// ROUNDDOWN and TRUNC, and to ROUNDUP.
enum class Rounding { HalfAwayFromZero, TowardZero, AwayFromZero };

double RoundInteger(double number, Rounding rounding)
{
    switch (rounding) {
    case Rounding::HalfAwayFromZero: return std::round(number);
    case Rounding::TowardZero: return std::trunc(number);
    // Away from zero takes floor for negatives and ceil otherwise: -2.1 goes to -3 and 2.1 goes to
    // 3.
    case Rounding::AwayFromZero: return number < 0 ? std::floor(number) : std::ceil(number);
    }
    return number;
}

// ROUND, ROUNDDOWN, ROUNDUP and TRUNC: to `digits` decimals, left of the point when negative.
double RoundTo(double number, double digits, Rounding rounding)
{
    // Digits are truncated and clamped to plus or minus 400 so the int cast cannot overflow;
    // 10^400 is infinite as a double, which the branches below treat as no change or as 0.
    const int places = int(std::clamp(std::trunc(digits), -400.0, 400.0));
    const double scale = std::pow(10.0, std::abs(places));
    if (places >= 0) {
        const double scaled = number * scale;
        // Beyond 1e17 a double has no fractional part left. An infinite or NaN product, such as 0
        // times an infinite scale, also leaves number unchanged.
        if (!std::isfinite(scaled) || std::abs(scaled) >= 1e17)   // no decimals left to round
            return number;
        // ROUND(2.675, 2): scale 100, scaled is 267.49999999999997, AsShown gives 267.5, rounding
        // gives 268 and dividing gives 2.68.
        return RoundInteger(AsShown(scaled), rounding) / scale;
    }
    // Rounding left of the point by 10^309 or more wipes out every finite number.
    if (!std::isfinite(scale))
        return 0;
    // ROUND(1250, -2): 1250 / 100 = 12.5, rounded half away from zero to 13, then times 100 gives
    // 1300.
    return RoundInteger(AsShown(number / scale), rounding) * scale;
}

// A whole-number argument that must not be negative (FACT, GCD, COMBIN, ...).
double NonNegativeInteger(double number)
{
    // Fractions are dropped first, so 5.9 counts as 5, and -0.5 truncates to zero and passes.
    number = std::trunc(number);
    if (number < 0 || number >= 9007199254740992.0)   // 2^53: no longer exact
        throw FormulaError{CellError::Num};
    return number;
}

double Binomial(double n, double k)
{
    // k above n has no combinations. n is capped at 2^32 - 1 so that the conversions to a 32-bit
    // unsigned below keep the value.
    if (k > n || n > 4294967295.0)
        throw FormulaError{CellError::Num};
    // Boost reports an overflowing coefficient by exception under its default policy; that
    // exception and a non-finite result both become #NUM!.
    try {
        return Finite(boost::math::binomial_coefficient<double>(unsigned(n), unsigned(k)));
    } catch (const std::exception&) {
        throw FormulaError{CellError::Num};
    }
}

// The shape of argument i as a matrix, without reading its cells.
std::pair<int, int> Shape(const Arguments& a, int i)
{
    const Value& value = a.value(i);
    if (const auto* array = std::get_if<Array>(&value))
        return {array->rows, array->columns};
    if (const auto* reference = std::get_if<Reference>(&value)) {
        // A reference of several areas has no single shape and falls through to 1×1, like a
        // scalar.
        if (reference->areas.size() == 1)
            return {reference->areas.front().rows(), reference->areas.front().columns()};
    }
    return {1, 1};
}

double Sum(const std::vector<double>& numbers)
{
    return std::accumulate(numbers.begin(), numbers.end(), 0.0);
}

double Product(const std::vector<double>& numbers)
{
    // An empty list gives 0, not the empty product 1, so PRODUCT and SUBTOTAL's product of no
    // numbers are 0.
    return numbers.empty() ? 0 : std::accumulate(numbers.begin(), numbers.end(), 1.0, std::multiplies<>());
}

// ---- Functions of one number ---------------------------------------------------------

template<double (*F)(double)>
CellValue Unary(const Arguments& a)
{
    // Reads the first argument as a number, applies F and checks the result, so each F only needs
    // to throw at its own domain limits.
    return FiniteNumber(F(a.number(0)));
}

double Acosh(double x)
{
    if (x < 1)
        throw FormulaError{CellError::Num};
    return std::acosh(x);
}

// Results lie between 0 and pi, with ACOT(0) = pi/2.
double Acot(double x) { return std::numbers::pi / 2 - std::atan(x); }

double Acoth(double x)
{
    if (std::abs(x) <= 1)
        throw FormulaError{CellError::Num};
    // The closed form of the inverse hyperbolic cotangent. Requiring |x| > 1 keeps the ratio
    // positive: x = 3 gives 0.5 * ln 2.
    return 0.5 * std::log((x + 1) / (x - 1));
}

double Atanh(double x)
{
    // atanh is infinite at the ends plus and minus 1, so they are excluded along with everything
    // beyond.
    if (std::abs(x) >= 1)
        throw FormulaError{CellError::Num};
    return std::atanh(x);
}

double Acos(double x)
{
    if (std::abs(x) > 1)
        throw FormulaError{CellError::Num};
    return std::acos(x);
}

double Asin(double x)
{
    if (std::abs(x) > 1)
        throw FormulaError{CellError::Num};
    return std::asin(x);
}

double Abs(double x) { return std::abs(x); }
double Asinh(double x) { return std::asinh(x); }
double Atan(double x) { return std::atan(x); }
double Cos(double x) { return std::cos(x); }
double Cosh(double x) { return std::cosh(x); }
double Sin(double x) { return std::sin(x); }
double Sinh(double x) { return std::sinh(x); }
double Tan(double x) { return std::tan(x); }
double Tanh(double x) { return std::tanh(x); }
double Exp(double x) { return std::exp(x); }
double Int(double x) { return std::floor(x); }
double Degrees(double x) { return x * 180 / std::numbers::pi; }
double Radians(double x) { return x * std::numbers::pi / 180; }
double Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// COT(0), CSC(0) and SEC(pi/2) divide by zero, which spreadsheet programs give as #NUM!.
double Reciprocal(double x)
{
    if (x == 0)
        throw FormulaError{CellError::Num};
    return 1 / x;
}

double Cot(double x) { return Reciprocal(std::tan(x)); }
double Csc(double x) { return Reciprocal(std::sin(x)); }
double Sec(double x) { return Reciprocal(std::cos(x)); }

double Positive(double x)
{
    // Logarithms need x > 0, so zero and negatives become #NUM! before std::log sees them.
    if (x <= 0)
        throw FormulaError{CellError::Num};
    return x;
}

double Ln(double x) { return std::log(Positive(x)); }
double Log10(double x) { return std::log10(Positive(x)); }

double Sqrt(double x)
{
    if (x < 0)
        throw FormulaError{CellError::Num};
    return std::sqrt(x);
}

// The product goes through Sqrt's check, so SQRTPI of a negative number is #NUM!.
double SqrtPi(double x) { return Sqrt(x * std::numbers::pi); }

// EVEN and ODD round away from zero.
double Even(double x)
{
    // Halving first finds the next even number: EVEN(3) is ceil(1.5) * 2 = 4 and EVEN(-1) is -2.
    // AsShown stops a quotient carrying binary noise just above a whole number from rounding up to
    // the next pair.
    const double magnitude = std::ceil(AsShown(std::abs(x) / 2)) * 2;
    return std::copysign(magnitude, x);
}

double Odd(double x)
{
    // ODD(2) ceils to 2, which is even and becomes 3. ODD(-1.5) gives 3 in magnitude, and copysign
    // restores the sign to give -3.
    double magnitude = std::ceil(AsShown(std::abs(x)));
    if (std::fmod(magnitude, 2) == 0)
        magnitude += 1;
    return std::copysign(magnitude, x);
}

double Fact(double x)
{
    const double n = NonNegativeInteger(x);
    // n above Boost's largest factorial that a double can hold is #NUM!.
    if (n > boost::math::max_factorial<double>::value)
        throw FormulaError{CellError::Num};
    return boost::math::factorial<double>(unsigned(n));
}

double FactDouble(double x)
{
    const double n = NonNegativeInteger(x);
    if (n > 1000)   // far beyond the largest number
        throw FormulaError{CellError::Num};
    // Boost may still report overflow by exception for n up to 1000; that exception becomes #NUM!.
    try {
        return boost::math::double_factorial<double>(unsigned(n));
    } catch (const std::exception&) {
        throw FormulaError{CellError::Num};
    }
}

// ---- Functions of two numbers -------------------------------------------------------

CellValue Atan2(const Arguments& a)
{
    const double x = a.number(0);
    const double y = a.number(1);
    // ATAN2 takes x first, unlike std::atan2, so the arguments are swapped in the call below. The
    // origin has no angle, which gives #DIV/0!.
    if (x == 0 && y == 0)
        throw FormulaError{CellError::Div0};
    return Number(std::atan2(y, x));
}

CellValue Log(const Arguments& a)
{
    const double x = Positive(a.number(0));
    // Without a base the logarithm is decimal.
    if (a.isMissing(1))
        return Number(std::log10(x));
    const double base = Positive(a.number(1));
    // Base 1 has a logarithm of 0 and would divide by zero.
    if (base == 1)
        throw FormulaError{CellError::Div0};
    return FiniteNumber(std::log(x) / std::log(base));
}

CellValue Power(const Arguments& a)
{
    const double base = a.number(0);
    const double exponent = a.number(1);
    // These cases are checked before std::pow, which would return 1 for 0^0 and infinity for 0
    // raised to a negative power.
    if (base == 0 && exponent == 0)
        throw FormulaError{CellError::Num};
    if (base == 0 && exponent < 0)
        throw FormulaError{CellError::Div0};
    return FiniteNumber(std::pow(base, exponent));   // a negative base with a fraction is NaN
}

CellValue Mod(const Arguments& a)
{
    const double number = a.number(0);
    const double divisor = a.number(1);
    if (divisor == 0)
        throw FormulaError{CellError::Div0};
    // The floored quotient gives the result the divisor's sign: MOD(-3, 2) = -3 - 2 * floor(-1.5)
    // = 1.
    return FiniteNumber(number - divisor * std::floor(AsShown(number / divisor)));
}

CellValue Quotient(const Arguments& a)
{
    const double number = a.number(0);
    const double divisor = a.number(1);
    if (divisor == 0)
        throw FormulaError{CellError::Div0};
    // Truncation goes toward zero: QUOTIENT(-7, 2) is trunc(-3.5) = -3.
    return FiniteNumber(std::trunc(AsShown(number / divisor)));
}

// CEILING and FLOOR: to a multiple of the step, which for a positive number must be positive.
enum class Direction { Up, Down };

// steps counts multiples of the step. CEILING(2.5, 1) is 3 and CEILING(-2.5, 1) is -2. With both
// negative, CEILING(-2.5, -1) is ceil(2.5) * -1 = -3.
template<Direction direction>
CellValue ToMultiple(const Arguments& a)
{
    const double number = a.number(0);
    const double step = a.number(1);
    if (number > 0 && step < 0)
        throw FormulaError{CellError::Num};
    // A zero step gives 0 for CEILING and #DIV/0! for FLOOR.
    if (step == 0) {
        if (direction == Direction::Down)
            throw FormulaError{CellError::Div0};
        return Number(0);
    }
    const double steps = AsShown(number / step);
    return FiniteNumber((direction == Direction::Up ? std::ceil(steps) : std::floor(steps)) * step);
}

CellValue MRound(const Arguments& a)
{
    const double number = a.number(0);
    const double multiple = a.number(1);
    if (multiple == 0)
        return Number(0);
    // Number and multiple must share a sign unless the number is zero. MROUND(10, 3) is
    // round(3.33) * 3 = 9, while MROUND(10, -3) is #NUM!.
    if ((number < 0) != (multiple < 0) && number != 0)
        throw FormulaError{CellError::Num};
    return FiniteNumber(std::round(AsShown(number / multiple)) * multiple);
}

template<Rounding rounding>
CellValue Round(const Arguments& a)
{
    // TRUNC shares this with ROUNDDOWN and may omit the digits; they are read with 0 as the
    // fallback.
    return Number(RoundTo(a.number(0), a.number(1, 0), rounding));
}

CellValue Combin(const Arguments& a)
{
    // Both arguments are truncated and vetted before the coefficient is taken: COMBIN(5, 2) = 10.
    return Number(Binomial(NonNegativeInteger(a.number(0)), NonNegativeInteger(a.number(1))));
}

// Combinations with repetitions: COMBIN(n + k - 1, k).
CellValue CombinA(const Arguments& a)
{
    const double n = NonNegativeInteger(a.number(0));
    const double k = NonNegativeInteger(a.number(1));
    // k = 0 gives 1 whatever n is, including n = 0, where n + k - 1 would be -1.
    if (k == 0)
        return Number(1);
    // COMBINA(3, 2) = COMBIN(4, 2) = 6.
    return Number(Binomial(n + k - 1, k));
}

CellValue Pi(const Arguments&) { return Number(std::numbers::pi); }

CellValue Rand(const Arguments& a) { return Number(a.context().random()); }

CellValue RandBetween(const Arguments& a)
{
    // The bounds are pulled inward to whole numbers. RANDBETWEEN(1.2, 3.8) draws from 2 and 3,
    // because floor(random() * 2) is 0 or 1 for random() in [0, 1).
    const double bottom = std::ceil(a.number(0));
    const double top = std::floor(a.number(1));
    if (bottom > top)
        throw FormulaError{CellError::Num};
    return Number(bottom + std::floor(a.context().random() * (top - bottom + 1)));
}

// ---- Numbers as text ------------------------------------------------------------------

CellValue Base(const Arguments& a)
{
    double number = NonNegativeInteger(a.number(0));
    const double radix = std::trunc(a.number(1));
    const double minimumLength = std::trunc(a.number(2, 0));
    if (radix < 2 || radix > 36 || minimumLength < 0 || minimumLength > 255)
        throw FormulaError{CellError::Num};
    QString digits;
    // The do-while writes at least one digit, so zero comes out as 0. For BASE(255, 16, 4), 255
    // mod 16 = 15 writes F, floor(255 / 16) = 15 writes another F, and FF is padded to 00FF.
    do {
        const int digit = int(std::fmod(number, radix));
        digits.prepend(QChar(digit < 10 ? u'0' + digit : u'A' + digit - 10));
        number = std::floor(number / radix);
    } while (number > 0);
    if (digits.size() < minimumLength)
        digits = QString(qsizetype(minimumLength) - digits.size(), u'0') + digits;
    return Text(digits);
}

// A digit of bases up to 36: 0-9, then A-Z in either case; -1 for another character.
int DigitValue(QChar c)
{
    const char16_t letter = c.toUpper().unicode();
    if (letter >= u'0' && letter <= u'9')
        return letter - u'0';
    if (letter >= u'A' && letter <= u'Z')
        return letter - u'A' + 10;
    return -1;
}

CellValue Decimal(const Arguments& a)
{
    const QString digits = a.text(0).trimmed();
    const double radix = std::trunc(a.number(1));
    if (radix < 2 || radix > 36)
        throw FormulaError{CellError::Num};
    // Text that is too long is #VALUE!, while a bad digit below is #NUM!.
    if (digits.size() > 255)
        throw FormulaError{CellError::Value};
    double number = 0;
    for (const QChar c : digits) {
        const int digit = DigitValue(c);
        if (digit < 0 || digit >= radix)
            throw FormulaError{CellError::Num};
        // Digits accumulate with the most significant first: DECIMAL("ff", 16) = 15 * 16 + 15 =
        // 255. Empty text gives 0.
        number = number * radix + digit;
    }
    return FiniteNumber(number);
}

// One step of the greedy conversion: value is subtracted once for each copy of letters written.
struct RomanNumeral {
    int value;
    const char* letters;
    int form;   // the least ROMAN form that writes it (0 the classic one, 4 the most concise)
};

// Ordered from the largest value down, which the greedy loop in Roman needs. Subtractive pairs
// other than CM, CD, XC, XL, IX and IV are used only from form 1 on.
constexpr RomanNumeral RomanNumerals[] = {
    {1000, "M", 0}, {999, "IM", 4}, {995, "VM", 3}, {990, "XM", 2}, {950, "LM", 1}, {900, "CM", 0},
    {500, "D", 0},  {499, "ID", 4}, {495, "VD", 3}, {490, "XD", 2}, {450, "LD", 1}, {400, "CD", 0},
    {100, "C", 0},  {99, "IC", 2},  {95, "VC", 1},  {90, "XC", 0},
    {50, "L", 0},   {49, "IL", 2},  {45, "VL", 1},  {40, "XL", 0},
    {10, "X", 0},   {9, "IX", 0},
    {5, "V", 0},    {4, "IV", 0},
    {1, "I", 0},
};

CellValue Roman(const Arguments& a)
{
    const double number = std::trunc(a.number(0));
    const CellValue formGiven = a.scalar(1);
    double form = 0;
    if (formGiven.type == CellType::Boolean)
        form = formGiven.number != 0 ? 0 : 4;   // TRUE the classic form, FALSE the most concise
    else
        form = std::trunc(a.number(1, 0));
    // Numbers outside 0 to 3999 and forms outside 0 to 4 are #VALUE!. A number of 0 gives empty
    // text.
    if (number < 0 || number > 3999 || form < 0 || form > 4)
        throw FormulaError{CellError::Value};
    QString roman;
    int rest = int(number);
    for (const RomanNumeral& numeral : RomanNumerals) {
        // ROMAN(499, 0) skips ID, VD, XD and LD and writes CD, XC, IX to give CDXCIX, whereas
        // ROMAN(499, 4) writes ID.
        while (numeral.form <= form && rest >= numeral.value) {
            roman += QLatin1String(numeral.letters);
            rest -= numeral.value;
        }
    }
    return Text(roman);
}

int RomanDigit(QChar letter)
{
    switch (letter.toUpper().unicode()) {
    case u'I': return 1;
    case u'V': return 5;
    case u'X': return 10;
    case u'L': return 50;
    case u'C': return 100;
    case u'D': return 500;
    case u'M': return 1000;
    // Any other character, including digits and inner spaces, makes the whole text #VALUE!.
    default: throw FormulaError{CellError::Value};
    }
}

CellValue Arabic(const Arguments& a)
{
    QString roman = a.text(0).trimmed();
    // Only a single leading minus is accepted, and it is removed before the length check.
    const bool negative = roman.startsWith(u'-');
    if (negative)
        roman.remove(0, 1);
    if (roman.size() > 255)
        throw FormulaError{CellError::Value};
    double number = 0;
    for (qsizetype i = 0; i < roman.size(); ++i) {
        // MCMXC is +1000, -100 (C before M), +1000, -10 (X before C), +100 = 1990. Empty text
        // gives 0.
        const int digit = RomanDigit(roman[i]);
        // A letter before a larger one is subtracted (IV, XC).
        if (i + 1 < roman.size() && digit < RomanDigit(roman[i + 1]))
            number -= digit;
        else
            number += digit;
    }
    return Number(negative ? -number : number);
}

// ---- Lists of numbers --------------------------------------------------------------------

CellValue SumOf(const Arguments& a) { return FiniteNumber(Sum(a.numbers())); }
CellValue ProductOf(const Arguments& a) { return FiniteNumber(Product(a.numbers())); }

CellValue SumSq(const Arguments& a)
{
    double sum = 0;
    for (const double number : a.numbers())
        sum += number * number;
    return FiniteNumber(sum);
}

double Gcd(double a, double b)
{
    // Euclid's algorithm on doubles, exact because NonNegativeInteger keeps inputs whole and below
    // 2^53. Gcd(12, 18) steps through 18, 12, then 12, 6, then 6, 0, and returns 6.
    while (b != 0) {
        a = std::fmod(a, b);
        std::swap(a, b);
    }
    return a;
}

std::vector<double> NonNegativeIntegers(const Arguments& a)
{
    std::vector<double> numbers = a.numbers();
    // Each number is truncated and checked, so one negative or oversized number makes the whole
    // call #NUM!.
    std::transform(numbers.begin(), numbers.end(), numbers.begin(), NonNegativeInteger);
    return numbers;
}

CellValue GcdOf(const Arguments& a)
{
    const std::vector<double> numbers = NonNegativeIntegers(a);
    // Starting the fold from 0 works because Gcd(0, x) is x. GCD(12, 18) folds to 12 and then to
    // 6.
    return Number(std::accumulate(numbers.begin(), numbers.end(), 0.0, Gcd));
}

CellValue LcmOf(const Arguments& a)
{
    double lcm = 1;
    for (const double number : NonNegativeIntegers(a)) {
        // Any zero makes the least common multiple 0.
        if (number == 0)
            return Number(0);
        // Dividing before multiplying keeps the running value small: LCM(4, 6) goes 1, then 4,
        // then 4 / 2 * 6 = 12.
        lcm = Finite(lcm / Gcd(lcm, number) * number);
    }
    return Number(lcm);
}

// (a + b + ...)! / (a! b! ...), as a product of binomials to stay exact and in range.
CellValue Multinomial(const Arguments& a)
{
    double total = 0;
    double result = 1;
    // MULTINOMIAL(2, 3) gives C(2, 2) = 1 after the first number and C(5, 3) = 10 after the
    // second, equal to 5! / (2! 3!).
    for (const double number : NonNegativeIntegers(a)) {
        total += number;
        result = Finite(result * Binomial(total, number));
    }
    return Number(result);
}

CellValue SeriesSum(const Arguments& a)
{
    const double x = a.number(0);
    const double n = a.number(1);
    const double m = a.number(2);
    double sum = 0;
    double power = n;
    // Coefficients are read row by row, with the power starting at n and growing by m:
    // SERIESSUM(2, 0, 1, {1, 1, 1}) = 1 + 2 + 4 = 7.
    for (const std::vector<double>& row : a.numberMatrix(3)) {
        for (const double coefficient : row) {
            sum += coefficient * std::pow(x, power);
            power += m;
        }
    }
    return FiniteNumber(sum);
}

// ---- Conditional sums ----------------------------------------------------------------------

double SumOfNumbers(const std::vector<CellValue>& values)
{
    double sum = 0;
    for (const CellValue& value : values) {
        // The first error among the chosen cells becomes the result; any value that is not a
        // number adds nothing.
        if (value.type == CellType::Error)
            throw FormulaError{value.error};
        if (value.type == CellType::Number)
            sum += value.number;
    }
    return sum;
}

// SUMIF's sum range has the criteria range's shape from its first cell on, whatever its size.
CellValue SumIf(const Arguments& a)
{
    std::size_t size = 0;
    // The returned positions are used below as row-major offsets within the criteria range's
    // shape.
    const std::vector<std::size_t> matching = MatchingCells(a, {{0, 1}}, size);
    // Without a sum range, the criteria range itself is summed.
    const int sumArgument = a.isMissing(2) ? 0 : 2;
    const auto [rows, columns] = Shape(a, 0);
    std::vector<CellValue> values;
    if (const auto* reference = std::get_if<Reference>(&a.value(sumArgument))) {
        if (reference->areas.size() != 1)
            throw FormulaError{CellError::Value};
        const Area& area = reference->areas.front();
        for (const std::size_t i : matching) {
            // Each offset maps through the criteria shape: with 3 columns, i = 4 is one row down
            // and one column right of the sum range's first cell.
            const int row = area.cells.firstRow + int(i) / columns;
            const int column = area.cells.firstColumn + int(i) % columns;
            // Cells that would fall past the sheet's last row or column are left out.
            if (row < MaxRows && column < MaxColumns)
                values.push_back(CellAt(a.workbook(), area.firstSheet, row, column));
        }
    } else {
        const Array sumRange = a.array(sumArgument);
        // An array sum range must match the criteria shape exactly, since its values are indexed
        // by the same positions.
        if (sumRange.rows != rows || sumRange.columns != columns)
            throw FormulaError{CellError::Value};
        for (const std::size_t i : matching)
            values.push_back(sumRange.values[i]);
    }
    return FiniteNumber(SumOfNumbers(values));
}

CellValue SumIfs(const Arguments& a)
{
    // SUMIFS needs the sum range plus whole pairs, so an even argument count is #VALUE!.
    if (a.count() % 2 == 0)
        throw FormulaError{CellError::Value};
    std::vector<CriteriaPair> pairs;
    // The pairs are (1, 2), (3, 4) and so on: each criteria range followed by its criterion.
    for (int i = 1; i + 1 < a.count(); i += 2)
        pairs.push_back({i, i + 1});
    // Only the first criteria range is compared with the sum range here.
    if (Shape(a, 0) != Shape(a, 1))
        throw FormulaError{CellError::Value};
    std::size_t size = 0;
    const std::vector<std::size_t> matching = MatchingCells(a, pairs, size);
    // The matching positions index the sum range's values directly.
    const Array sumRange = a.array(0);
    std::vector<CellValue> values;
    for (const std::size_t i : matching)
        values.push_back(sumRange.values[i]);
    return FiniteNumber(SumOfNumbers(values));
}

// ---- Functions of arrays ---------------------------------------------------------------------

// Elements that are no numbers count as 0.
CellValue SumProduct(const Arguments& a)
{
    std::vector<Array> arrays;
    for (int i = 0; i < a.count(); ++i) {
        arrays.push_back(a.array(i));
        // Every array must have the first array's shape.
        if (arrays.back().rows != arrays.front().rows || arrays.back().columns != arrays.front().columns)
            throw FormulaError{CellError::Value};
    }
    double sum = 0;
    for (std::size_t element = 0; element < arrays.front().values.size(); ++element) {
        double product = 1;
        for (const Array& array : arrays) {
            const CellValue& value = array.values[element];
            // Errors are checked in every array at each position, even after an earlier factor has
            // made the product 0.
            if (value.type == CellType::Error)
                throw FormulaError{value.error};
            product *= value.type == CellType::Number ? value.number : 0;
        }
        sum += product;
    }
    return FiniteNumber(sum);
}

// SUMX2MY2, SUMX2PY2, SUMXMY2: the sum of a term of each pair of numbers.
template<double (*Term)(double, double)>
CellValue SumOfPairs(const Arguments& a)
{
    const auto [rows, columns] = Shape(a, 0);
    const auto [otherRows, otherColumns] = Shape(a, 1);
    // Only the element counts must agree, so a 2×3 range may be paired with a 3×2 range.
    if (rows * columns != otherRows * otherColumns)
        throw FormulaError{CellError::Value};
    double sum = 0;
    for (const auto& [x, y] : a.pairedNumbers(0, 1))
        sum += Term(x, y);
    return FiniteNumber(sum);
}

double SquaresDifference(double x, double y) { return x * x - y * y; }
double SquaresSum(double x, double y) { return x * x + y * y; }
double DifferenceSquared(double x, double y) { return (x - y) * (x - y); }

using Matrix = std::vector<std::vector<double>>;

Matrix SquareMatrix(const Arguments& a, int i)
{
    Matrix matrix = a.numberMatrix(i);
    // Square here means as many rows as the first row has columns.
    if (matrix.size() != matrix.front().size())
        throw FormulaError{CellError::Value};
    return matrix;
}

// Gaussian elimination with partial pivoting, applied to `other` alongside (the identity
// for an inverse); returns the determinant.
double Eliminate(Matrix& matrix, Matrix* other)
{
    const std::size_t n = matrix.size();
    // scale, the largest magnitude in the matrix, sets the threshold below which a pivot counts as
    // zero.
    double scale = 0;
    for (const auto& row : matrix) {
        for (const double x : row)
            scale = std::max(scale, std::abs(x));
    }
    double determinant = 1;
    // For [[1, 2], [2, 4]], scale is 4 and the threshold 8e-15. The rows swap (determinant -1),
    // the pivot 2 makes it -2, row 1 becomes [0, 0], and the zero pivot in column 1 returns 0.
    for (std::size_t column = 0; column < n; ++column) {
        std::size_t pivot = column;
        for (std::size_t row = column + 1; row < n; ++row) {
            // The largest entry at or below the diagonal becomes the pivot, which limits rounding
            // error.
            if (std::abs(matrix[row][column]) > std::abs(matrix[pivot][column]))
                pivot = row;
        }
        // What is left of a singular matrix is rounding noise.
        if (std::abs(matrix[pivot][column]) <= scale * 1e-15 * double(n))
            return 0;
        if (pivot != column) {
            std::swap(matrix[pivot], matrix[column]);
            if (other)
                std::swap((*other)[pivot], (*other)[column]);
            // Each row swap flips the determinant's sign.
            determinant = -determinant;
        }
        const double diagonal = matrix[column][column];
        // The determinant is the product of the pivots. For [[2, 1], [1, 3]] the first pivot is 2,
        // row 1 becomes [0, 2.5], and the result is 5.
        determinant *= diagonal;
        for (std::size_t row = 0; row < n; ++row) {
            // For a determinant only the rows below are cleared, because an upper triangle is
            // enough. For an inverse the rows above are cleared too, leaving a diagonal matrix.
            if (row == column || (!other && row < column))
                continue;
            const double factor = matrix[row][column] / diagonal;
            if (factor == 0)
                continue;
            for (std::size_t k = 0; k < n; ++k) {
                matrix[row][k] -= factor * matrix[column][k];
                if (other)
                    (*other)[row][k] -= factor * (*other)[column][k];
            }
        }
    }
    // Dividing each row of other by its diagonal entry turns the diagonal matrix into the
    // identity, so other ends up holding the inverse.
    if (other) {
        for (std::size_t row = 0; row < n; ++row) {
            for (double& x : (*other)[row])
                x /= matrix[row][row];
        }
    }
    return determinant;
}

CellValue MDeterm(const Arguments& a)
{
    Matrix matrix = SquareMatrix(a, 0);
    // Eliminate works on this copy; a singular matrix gives 0.
    return FiniteNumber(Eliminate(matrix, nullptr));
}

Array ToArray(const Matrix& matrix)
{
    // Every element is checked, so a single NaN or infinite entry makes the whole array #NUM!.
    Array array(int(matrix.size()), int(matrix.front().size()));
    for (int row = 0; row < array.rows; ++row) {
        for (int column = 0; column < array.columns; ++column)
            array.at(row, column) = FiniteNumber(matrix[std::size_t(row)][std::size_t(column)]);
    }
    return array;
}

Value MInverse(const Arguments& a)
{
    Matrix matrix = SquareMatrix(a, 0);
    // The identity is passed as other, so the row operations that reduce matrix turn it into the
    // inverse.
    Matrix inverse(matrix.size(), std::vector<double>(matrix.size(), 0.0));
    for (std::size_t i = 0; i < matrix.size(); ++i)
        inverse[i][i] = 1;
    // A zero determinant, including one caught by the noise threshold, has no inverse.
    if (Eliminate(matrix, &inverse) == 0)
        throw FormulaError{CellError::Num};
    return ToArray(inverse);
}

Value MMult(const Arguments& a)
{
    const Matrix left = a.numberMatrix(0);
    const Matrix right = a.numberMatrix(1);
    // Left's column count must equal right's row count. The product has left's rows and right's
    // columns, so 2×3 times 3×4 gives 2×4.
    if (left.front().size() != right.size())
        throw FormulaError{CellError::Value};
    Matrix product(left.size(), std::vector<double>(right.front().size(), 0.0));
    for (std::size_t row = 0; row < left.size(); ++row) {
        for (std::size_t column = 0; column < right.front().size(); ++column) {
            for (std::size_t k = 0; k < right.size(); ++k)
                product[row][column] += left[row][k] * right[k][column];
        }
    }
    return ToArray(product);
}

// ---- SUBTOTAL ----------------------------------------------------------------------------------

bool IsSubtotalFormula(const QString& formula)
{
    QStringView text = QStringView(formula).trimmed();
    // The six-character prefix _xlfn. is skipped before matching, and case is ignored throughout.
    if (text.startsWith(u"_xlfn.", Qt::CaseInsensitive))
        text = text.mid(6);
    return text.startsWith(u"SUBTOTAL(", Qt::CaseInsensitive);
}

// The values SUBTOTAL counts: the non-empty cells of its references, without those of other
// subtotals (so that totals of subtotals do not count twice) and, when asked, of hidden rows.
std::vector<CellValue> SubtotalValues(const Arguments& a, bool skipHiddenRows)
{
    std::vector<CellValue> values;
    // Argument 0 is the function code; each later argument is read as a reference.
    for (int i = 1; i < a.count(); ++i) {
        for (const Area& area : a.reference(i).areas) {
            ForEachCell(a.workbook(), area, [&](int sheet, int row, int column) {
                // A cell is left out when it lies on a hidden row and those are being skipped, or
                // when its formula is a SUBTOTAL.
                if ((skipHiddenRows && a.workbook().sheet(sheet).isRowHidden(row))
                    || (a.workbook().hasFormula(sheet, row, column)
                        && IsSubtotalFormula(a.workbook().formula(sheet, row, column))))
                    return;
                values.push_back(CellAt(a.workbook(), sheet, row, column));
            });
        }
    }
    return values;
}

// The variance of a sample (STDEV, VAR) or of a population (STDEVP, VARP).
double Variance(const std::vector<double>& numbers, bool sample)
{
    const double count = double(numbers.size());
    // A sample needs at least two numbers and a population at least one, otherwise the result is
    // #DIV/0!.
    if (count < (sample ? 2 : 1))
        throw FormulaError{CellError::Div0};
    // Two passes: the mean first, then the squared deviations from it. {1, 3} has mean 2 and
    // squares 2, so its sample variance is 2 and its population variance 1.
    const double mean = Sum(numbers) / count;
    double squares = 0;
    for (const double x : numbers)
        squares += (x - mean) * (x - mean);
    return squares / (sample ? count - 1 : count);
}

CellValue Subtotal(const Arguments& a)
{
    const double function = std::trunc(a.number(0));
    // Codes 101 to 111 act as 1 to 11 but also skip hidden rows: 109 sums like 9, without the
    // hidden rows.
    const bool skipHiddenRows = function > 100;
    const int kind = int(skipHiddenRows ? function - 100 : function);
    if (kind < 1 || kind > 11)
        throw FormulaError{CellError::Value};
    const std::vector<CellValue> values = SubtotalValues(a, skipHiddenRows);
    // Numbered from 1 in the order of SUBTOTAL's codes, so kind compares directly against these
    // names.
    enum { Average = 1, Count, CountA, Max, Min, ProductKind, StDev, StDevP, SumKind, Var, VarP };
    // COUNTA counts every collected cell, errors included, before any error is raised.
    if (kind == CountA)
        return Number(double(values.size()));
    std::vector<double> numbers;
    for (const CellValue& value : values) {
        // COUNT ignores errors; every other kind stops at the first one.
        if (value.type == CellType::Error && kind != Count)
            throw FormulaError{value.error};
        if (value.type == CellType::Number)
            numbers.push_back(value.number);
    }
    switch (kind) {
    case Average:
        if (numbers.empty())
            throw FormulaError{CellError::Div0};
        return Number(Sum(numbers) / double(numbers.size()));
    case Count: return Number(double(numbers.size()));
    // With no numbers, MAX and MIN are 0.
    case Max: return Number(numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end()));
    case Min: return Number(numbers.empty() ? 0 : *std::min_element(numbers.begin(), numbers.end()));
    case ProductKind: return FiniteNumber(Product(numbers));
    case StDev: return Number(std::sqrt(Variance(numbers, true)));
    case StDevP: return Number(std::sqrt(Variance(numbers, false)));
    case SumKind: return FiniteNumber(Sum(numbers));
    case Var: return Number(Variance(numbers, true));
    case VarP: return Number(Variance(numbers, false));
    }
    throw FormulaError{CellError::Value};
}

constexpr auto L = Function::Lifted;
constexpr auto A = Function::ArrayArguments;
constexpr auto Many = Function::Many;
constexpr auto Math = FunctionCategory::MathTrig;

// Each entry gives the name, category, least and most argument count, then the function and its
// flags. MINVERSE and MMULT put nullptr in the function slot and their Value-returning function
// after the flags, as they return whole arrays.
constexpr Function Table[] = {
    {"ABS", Math, 1, 1, Unary<Abs>, L},
    {"ACOS", Math, 1, 1, Unary<Acos>, L},
    {"ACOSH", Math, 1, 1, Unary<Acosh>, L},
    {"ACOT", Math, 1, 1, Unary<Acot>, L},
    {"ACOTH", Math, 1, 1, Unary<Acoth>, L},
    {"ARABIC", Math, 1, 1, Arabic, L},
    {"ASIN", Math, 1, 1, Unary<Asin>, L},
    {"ASINH", Math, 1, 1, Unary<Asinh>, L},
    {"ATAN", Math, 1, 1, Unary<Atan>, L},
    {"ATAN2", Math, 2, 2, Atan2, L},
    {"ATANH", Math, 1, 1, Unary<Atanh>, L},
    {"BASE", Math, 2, 3, Base, L},
    {"CEILING", Math, 2, 2, ToMultiple<Direction::Up>, L},
    {"COMBIN", Math, 2, 2, Combin, L},
    {"COMBINA", Math, 2, 2, CombinA, L},
    {"COS", Math, 1, 1, Unary<Cos>, L},
    {"COSH", Math, 1, 1, Unary<Cosh>, L},
    {"COT", Math, 1, 1, Unary<Cot>, L},
    {"CSC", Math, 1, 1, Unary<Csc>, L},
    {"DECIMAL", Math, 2, 2, Decimal, L},
    {"DEGREES", Math, 1, 1, Unary<Degrees>, L},
    {"EVEN", Math, 1, 1, Unary<Even>, L},
    {"EXP", Math, 1, 1, Unary<Exp>, L},
    {"FACT", Math, 1, 1, Unary<Fact>, L},
    {"FACTDOUBLE", Math, 1, 1, Unary<FactDouble>, L},
    {"FLOOR", Math, 2, 2, ToMultiple<Direction::Down>, L},
    {"GCD", Math, 1, Many, GcdOf},
    {"INT", Math, 1, 1, Unary<Int>, L},
    {"LCM", Math, 1, Many, LcmOf},
    {"LN", Math, 1, 1, Unary<Ln>, L},
    {"LOG", Math, 1, 2, Log, L},
    {"LOG10", Math, 1, 1, Unary<Log10>, L},
    {"MDETERM", Math, 1, 1, MDeterm, A},
    {"MINVERSE", Math, 1, 1, nullptr, A, MInverse},
    {"MMULT", Math, 2, 2, nullptr, A, MMult},
    {"MOD", Math, 2, 2, Mod, L},
    {"MROUND", Math, 2, 2, MRound, L},
    {"MULTINOMIAL", Math, 1, Many, Multinomial},
    {"ODD", Math, 1, 1, Unary<Odd>, L},
    {"PI", Math, 0, 0, Pi},
    {"POWER", Math, 2, 2, Power, L},
    {"PRODUCT", Math, 1, Many, ProductOf},
    {"QUOTIENT", Math, 2, 2, Quotient, L},
    {"RADIANS", Math, 1, 1, Unary<Radians>, L},
    {"RAND", Math, 0, 0, Rand, Function::Volatile},
    {"RANDBETWEEN", Math, 2, 2, RandBetween, L | Function::Volatile},
    {"ROMAN", Math, 1, 2, Roman, L},
    {"ROUND", Math, 2, 2, Round<Rounding::HalfAwayFromZero>, L},
    {"ROUNDDOWN", Math, 2, 2, Round<Rounding::TowardZero>, L},
    {"ROUNDUP", Math, 2, 2, Round<Rounding::AwayFromZero>, L},
    {"SEC", Math, 1, 1, Unary<Sec>, L},
    {"SERIESSUM", Math, 4, 4, SeriesSum, A},
    {"SIGN", Math, 1, 1, Unary<Sign>, L},
    {"SIN", Math, 1, 1, Unary<Sin>, L},
    {"SINH", Math, 1, 1, Unary<Sinh>, L},
    {"SQRT", Math, 1, 1, Unary<Sqrt>, L},
    {"SQRTPI", Math, 1, 1, Unary<SqrtPi>, L},
    {"SUBTOTAL", Math, 2, Many, Subtotal},
    {"SUM", Math, 1, Many, SumOf},
    {"SUMIF", Math, 2, 3, SumIf},
    {"SUMIFS", Math, 3, Many, SumIfs},
    {"SUMPRODUCT", Math, 1, Many, SumProduct, A},
    {"SUMSQ", Math, 1, Many, SumSq},
    {"SUMX2MY2", Math, 2, 2, SumOfPairs<SquaresDifference>, A},
    {"SUMX2PY2", Math, 2, 2, SumOfPairs<SquaresSum>, A},
    {"SUMXMY2", Math, 2, 2, SumOfPairs<DifferenceSquared>, A},
    {"TAN", Math, 1, 1, Unary<Tan>, L},
    {"TANH", Math, 1, 1, Unary<Tanh>, L},
    {"TRUNC", Math, 1, 2, Round<Rounding::TowardZero>, L},
};

} // namespace

std::span<const Function> MathFunctions()
{
    // The table has static storage, so the returned span stays valid for the program's lifetime.
    return Table;
}

} // namespace spreadsheet::formula
