#include "spreadsheet/formula/Functions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace spreadsheet::formula {

namespace {

CellValue FiniteNumber(double number)
{
    if (!std::isfinite(number))
        throw FormulaError{CellError::Num};
    return Number(number);
}

// The terms of an annuity: rate per period, periods, payment per period, present and future
// value, and whether payments fall at the start of each period. Every payment and value
// satisfies pv * (1 + r)^n + pmt * (1 + r * type) * ((1 + r)^n - 1) / r + fv = 0, or
// pv + pmt * n + fv = 0 without interest.
struct Annuity {
    double rate = 0;
    double periods = 0;
    double payment = 0;
    double present = 0;
    double future = 0;
    bool atStart = false;

    double growth() const { return std::pow(1 + rate, periods); }
    // growth() - 1 without losing the digits of small rates.
    double interest() const { return rate > -1 ? std::expm1(periods * std::log1p(rate)) : growth() - 1; }
    // What one payment per period adds up to by the end, as a multiple of the payment.
    double paymentsFactor() const
    {
        return rate == 0 ? periods : (1 + rate * (atStart ? 1 : 0)) * interest() / rate;
    }
    // The left side of the equation: 0 when the terms agree.
    double balance() const { return present * growth() + payment * paymentsFactor() + future; }
};

// The type argument: payments at the start of each period rather than at the end.
bool AtStart(const Arguments& a, int i)
{
    return a.number(i, 0) != 0;
}

CellValue Fv(const Arguments& a)
{
    Annuity annuity{a.number(0), a.number(1), a.number(2), a.number(3, 0), 0, AtStart(a, 4)};
    return FiniteNumber(-(annuity.present * annuity.growth() + annuity.payment * annuity.paymentsFactor()));
}

CellValue Pv(const Arguments& a)
{
    Annuity annuity{a.number(0), a.number(1), a.number(2), 0, a.number(3, 0), AtStart(a, 4)};
    return FiniteNumber(-(annuity.future + annuity.payment * annuity.paymentsFactor()) / annuity.growth());
}

CellValue Pmt(const Arguments& a)
{
    Annuity annuity{a.number(0), a.number(1), 0, a.number(2), a.number(3, 0), AtStart(a, 4)};
    const double factor = annuity.paymentsFactor();
    if (factor == 0)
        throw FormulaError{CellError::Num};
    return FiniteNumber(-(annuity.present * annuity.growth() + annuity.future) / factor);
}

CellValue Nper(const Arguments& a)
{
    const double rate = a.number(0);
    const double payment = a.number(1);
    const double present = a.number(2);
    const double future = a.number(3, 0);
    const double atStart = AtStart(a, 4) ? 1 : 0;
    if (rate == 0) {
        if (payment == 0)
            throw FormulaError{CellError::Num};
        return FiniteNumber(-(present + future) / payment);
    }
    // Solved for (1 + r)^n from the annuity's equation.
    const double paid = payment * (1 + rate * atStart);
    const double growth = (paid - future * rate) / (paid + present * rate);
    if (!(growth > 0) || rate <= -1)
        throw FormulaError{CellError::Num};
    return FiniteNumber(std::log(growth) / std::log(1 + rate));
}

CellValue Npv(const Arguments& a)
{
    const double rate = a.number(0);
    if (rate == -1)
        throw FormulaError{CellError::Div0};
    double value = 0;
    double discount = 1;
    for (const double cashFlow : a.numbers(1)) {
        discount *= 1 + rate;
        value += cashFlow / discount;
    }
    return FiniteNumber(value);
}

// The rate above -100% where f is 0: Newton's method from the guess, and where it does not
// converge, bisection between rates where f changes sign.
std::optional<double> SolveRate(const std::function<double(double)>& f, double guess)
{
    double rate = guess;
    for (int iteration = 0; iteration < 100 && rate > -1 && std::isfinite(rate); ++iteration) {
        const double value = f(rate);
        const double h = 1e-7 * std::max(1.0, std::abs(rate));
        const double slope = (f(rate + h) - f(rate - h)) / (2 * h);
        if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0)
            break;
        const double step = value / slope;
        rate -= step;
        if (std::abs(step) <= 1e-14 * std::max(1.0, std::abs(rate)) && rate > -1)
            return rate;
    }
    constexpr double Rates[] = {-0.999999, -0.99, -0.9, -0.5, -0.2, 0, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 100, 1000};
    for (std::size_t i = 0; i + 1 < std::size(Rates); ++i) {
        double low = Rates[i];
        double high = Rates[i + 1];
        double atLow = f(low);
        const double atHigh = f(high);
        if (!std::isfinite(atLow) || !std::isfinite(atHigh) || (atLow < 0) == (atHigh < 0))
            continue;
        for (int iteration = 0; iteration < 200 && high - low > 1e-15 * std::max(1.0, std::abs(low)); ++iteration) {
            const double middle = (low + high) / 2;
            const double atMiddle = f(middle);
            if ((atMiddle < 0) == (atLow < 0)) {
                low = middle;
                atLow = atMiddle;
            } else {
                high = middle;
            }
        }
        return (low + high) / 2;
    }
    return std::nullopt;
}

CellValue Irr(const Arguments& a)
{
    const std::vector<double> cashFlows = a.numbersOf(0);
    const double guess = a.number(1, 0.1);
    // Without a payment in and one out no rate balances them.
    if (std::none_of(cashFlows.begin(), cashFlows.end(), [](double x) { return x > 0; })
        || std::none_of(cashFlows.begin(), cashFlows.end(), [](double x) { return x < 0; }))
        throw FormulaError{CellError::Num};
    const auto presentValue = [&](double rate) {
        double value = 0;
        double discount = 1;
        for (const double cashFlow : cashFlows) {
            value += cashFlow / discount;
            discount *= 1 + rate;
        }
        return value;
    };
    const std::optional<double> rate = SolveRate(presentValue, guess);
    if (!rate)
        throw FormulaError{CellError::Num};
    return FiniteNumber(*rate);
}

CellValue Rate(const Arguments& a)
{
    Annuity annuity{0, a.number(0), a.number(1), a.number(2), a.number(3, 0), AtStart(a, 4)};
    const double guess = a.number(5, 0.1);
    if (annuity.periods <= 0)
        throw FormulaError{CellError::Num};
    const std::optional<double> rate = SolveRate([annuity](double rate) mutable {
        annuity.rate = rate;
        return annuity.balance();
    }, guess);
    if (!rate)
        throw FormulaError{CellError::Num};
    return FiniteNumber(*rate);
}

constexpr auto L = Function::Lifted;
constexpr auto Financial = FunctionCategory::Financial;

constexpr Function Table[] = {
    {"FV", Financial, 3, 5, Fv, L},
    {"IRR", Financial, 1, 2, Irr},
    {"NPER", Financial, 3, 5, Nper, L},
    {"NPV", Financial, 2, Function::Many, Npv},
    {"PMT", Financial, 3, 5, Pmt, L},
    {"PV", Financial, 3, 5, Pv, L},
    {"RATE", Financial, 3, 6, Rate, L},
};

} // namespace

std::span<const Function> FinancialFunctions()
{
    return Table;
}

} // namespace spreadsheet::formula
