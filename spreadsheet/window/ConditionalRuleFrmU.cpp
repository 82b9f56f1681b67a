/*
 * Translates conditional formatting rules between the model's ConditionalRule and RuleFields, the
 * flat state of the rule dialog, and runs that dialog. FieldsOfRule spreads a rule over the
 * fields. TConditionalRuleFrm shows the fields on one page per rule kind through setFields and
 * reads every page back with fields(). RuleOfFields builds a rule from the fields and throws
 * SpreadsheetError with a message at the first field that fails its check. accept runs that check
 * so the dialog stays open showing the message, and Ask builds the final rule after acceptance.
 * Several combo boxes are read by index or item data as enums, so their item order must follow
 * those enums.
 */
#include "spreadsheet/window/ConditionalRuleFrmU.h"

#include "spreadsheet/model/ConditionalFormat.h"
#include "spreadsheet/model/SpreadsheetError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using spreadsheet::ConditionalRule;
using spreadsheet::ConditionalType;
using spreadsheet::ScaleStop;
using spreadsheet::SpreadsheetError;

namespace {

// The number of stop rows makeByValuesPage builds; fields() and updateShown index those rows by
// stop.
constexpr int kMostStops = 5;   // the icons of the largest icon sets

// Pairs each model stop kind with the kind shown in the dialog; FieldsOfStop and StopOfFields
// search it in opposite directions, and a kind missing here leaves the other side at its default.
const std::pair<ScaleStop::Kind, StopFields::Kind> kStopKinds[] = {
    {ScaleStop::Kind::Min, StopFields::Kind::Lowest},         {ScaleStop::Kind::Max, StopFields::Kind::Highest},
    {ScaleStop::Kind::Number, StopFields::Kind::Number},      {ScaleStop::Kind::Percent, StopFields::Kind::Percent},
    {ScaleStop::Kind::Percentile, StopFields::Kind::Percentile}, {ScaleStop::Kind::Formula, StopFields::Kind::Formula}};

// The only types a Specific Text rule may take; RuleOfFields rejects any other textMatch.
const ConditionalType kTextMatches[] = {ConditionalType::ContainsText, ConditionalType::NotContainsText,
                                        ConditionalType::BeginsWith, ConditionalType::EndsWith};
// A type's position here is its ContainKind, used both ways: RuleOfFields indexes with the kind
// and FieldsOfRule finds the type's position, so this order, ContainKind and the items of
// m_contains must agree.
const ConditionalType kContainTypes[] = {ConditionalType::CellValue, ConditionalType::ContainsText, ConditionalType::Blanks,
                                         ConditionalType::NoBlanks,  ConditionalType::Errors,       ConditionalType::NoErrors};

// Trims, drops one leading '=' and trims again: " = A1 " gives "A1", while "==A1" gives "=A1".
QString WithoutEquals(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(u'=') ? trimmed.mid(1).trimmed() : trimmed;
}

// A value typed for a comparison as the rule's formula: "=A1" is the formula A1, a number
// stays, anything else is text.
QString OperandFormula(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.startsWith(u'='))
        return WithoutEquals(text);
    bool number = false;
    text.toDouble(&number);
    // Text is quoted with its inner quotes doubled, so typing say "hi" stores "say ""hi""", which
    // OperandText turns back; a number such as 12.5 stays bare.
    return number ? text : u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Shows a stored operand for typing: a number as it is, a quoted string without its quotes and
// with doubled quotes made single, and any other formula with a leading '=' so OperandFormula
// reads it back as a formula.
QString OperandText(const QString& formula)
{
    bool number = false;
    formula.toDouble(&number);
    if (number)
        return formula;
    if (formula.size() >= 2 && formula.startsWith(u'"') && formula.endsWith(u'"'))
        return formula.mid(1, formula.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return u'=' + formula;
}

StopFields FieldsOfStop(const ScaleStop& stop)
{
    StopFields fields;
    for (const auto& [kind, shown] : kStopKinds) {
        if (kind == stop.kind)
            fields.kind = shown;
    }
    // Formula stops show with '='; Min and Max have no value and leave the field empty; other
    // values use 15 significant digits, so 0.1 shows as 0.1.
    if (stop.kind == ScaleStop::Kind::Formula)
        fields.value = u'=' + stop.formula;
    else if (stop.kind != ScaleStop::Kind::Min && stop.kind != ScaleStop::Kind::Max)
        fields.value = QString::number(stop.value, 'g', 15);
    fields.color = stop.color;
    return fields;
}

// `which` names the stop in the error: "minimum", "midpoint", ...
ScaleStop StopOfFields(const StopFields& fields, const QString& which)
{
    // The shown kind is mapped back; when no entry matches, stop.kind keeps ScaleStop's default.
    ScaleStop stop;
    for (const auto& [kind, shown] : kStopKinds) {
        if (shown == fields.kind)
            stop.kind = kind;
    }
    stop.color = fields.color;
    if (stop.kind == ScaleStop::Kind::Formula) {
        stop.formula = WithoutEquals(fields.value);
        if (stop.formula.isEmpty())
            throw SpreadsheetError(QObject::tr("Enter a formula for the %1.").arg(which));
    } else if (stop.kind != ScaleStop::Kind::Min && stop.kind != ScaleStop::Kind::Max) {
        bool ok = false;
        stop.value = fields.value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(stop.value))
            throw SpreadsheetError(QObject::tr("The %1 must be a number.").arg(which));
        // Percent and percentile stops need 0 to 100, a plain number may be any finite value:
        // Percent "150" is rejected, Number "150" accepted.
        if (stop.kind != ScaleStop::Kind::Number && (stop.value < 0 || stop.value > 100))
            throw SpreadsheetError(QObject::tr("The %1 must be a percent from 0 to 100.").arg(which));
    }
    return stop;
}

// The names of the stops of a style, as its rows and errors call them.
QStringList StopNames(ValueStyle style, int count)
{
    // Scales and data bars have fixed names and ignore `count`; an icon set gets one name per
    // icon, numbered from 1.
    switch (style) {
    case ValueStyle::TwoColorScale:
    case ValueStyle::DataBar: return {QObject::tr("minimum"), QObject::tr("maximum")};
    case ValueStyle::ThreeColorScale: return {QObject::tr("minimum"), QObject::tr("midpoint"), QObject::tr("maximum")};
    case ValueStyle::IconSet: break;
    }
    QStringList names;
    for (int icon = 1; icon <= count; ++icon)
        names << QObject::tr("threshold of icon %1").arg(icon);
    return names;
}

int StopCount(ValueStyle style, const QString& iconSet)
{
    // An icon set needs one threshold per icon; a count of 0 is reported by RuleOfFields as no
    // icon style chosen.
    return style == ValueStyle::ThreeColorScale ? 3 : style == ValueStyle::IconSet ? spreadsheet::IconCount(iconSet) : 2;
}

QIcon Swatch(const QColor& color)
{
    // A missing colour shows as a white box crossed by a gray diagonal; the frame is drawn one
    // pixel in so it stays inside the 16x12 pixmap.
    QPixmap pixmap(16, 12);
    pixmap.fill(color.isValid() ? color : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    if (!color.isValid())
        painter.drawLine(0, pixmap.height() - 1, pixmap.width() - 1, 0);
    return QIcon(pixmap);
}

QColor ColorOf(const QToolButton* button)
{
    // A button's colour lives in its dynamic "color" property; a button never given one reads as
    // an invalid colour.
    return button->property("color").value<QColor>();
}

void SetColor(QToolButton* button, const QColor& color)
{
    // Property, icon and tooltip are set together so what the button shows matches what ColorOf
    // will read.
    button->setProperty("color", color);
    button->setIcon(Swatch(color));
    button->setToolTip(color.isValid() ? color.name() : QObject::tr("None"));
}

template <typename Value>
void SelectData(QComboBox* box, Value value)
{
    // Items carry int(enum) as their data; a value with no matching item selects the first one.
    box->setCurrentIndex(std::max(0, box->findData(int(value))));
}

} // namespace

const std::vector<std::pair<QString, QString>>& CellValueOperators()
{
    // The operators as the file names them, with captions; RuleOfFields accepts only these names,
    // and between and notBetween are the two that take a second value.
    static const std::vector<std::pair<QString, QString>> Operators = {
        {QStringLiteral("between"), QObject::tr("between")},
        {QStringLiteral("notBetween"), QObject::tr("not between")},
        {QStringLiteral("equal"), QObject::tr("equal to")},
        {QStringLiteral("notEqual"), QObject::tr("not equal to")},
        {QStringLiteral("greaterThan"), QObject::tr("greater than")},
        {QStringLiteral("lessThan"), QObject::tr("less than")},
        {QStringLiteral("greaterThanOrEqual"), QObject::tr("greater than or equal to")},
        {QStringLiteral("lessThanOrEqual"), QObject::tr("less than or equal to")}};
    return Operators;
}

const std::vector<std::pair<QString, QString>>& IconSetNames()
{
    // Item data of m_iconSet; setFields falls back to the first set for a name not in this list.
    static const std::vector<std::pair<QString, QString>> Names = {
        {QStringLiteral("3Arrows"), QObject::tr("3 Arrows (Colored)")},
        {QStringLiteral("3ArrowsGray"), QObject::tr("3 Arrows (Gray)")},
        {QStringLiteral("3Flags"), QObject::tr("3 Flags")},
        {QStringLiteral("3TrafficLights1"), QObject::tr("3 Traffic Lights (Unrimmed)")},
        {QStringLiteral("3TrafficLights2"), QObject::tr("3 Traffic Lights (Rimmed)")},
        {QStringLiteral("3Signs"), QObject::tr("3 Signs")},
        {QStringLiteral("3Symbols"), QObject::tr("3 Symbols (Circled)")},
        {QStringLiteral("3Symbols2"), QObject::tr("3 Symbols (Uncircled)")},
        {QStringLiteral("3Stars"), QObject::tr("3 Stars")},
        {QStringLiteral("4Arrows"), QObject::tr("4 Arrows (Colored)")},
        {QStringLiteral("4ArrowsGray"), QObject::tr("4 Arrows (Gray)")},
        {QStringLiteral("4RedToBlack"), QObject::tr("Red To Black")},
        {QStringLiteral("4Rating"), QObject::tr("4 Ratings")},
        {QStringLiteral("4TrafficLights"), QObject::tr("4 Traffic Lights")},
        {QStringLiteral("5Arrows"), QObject::tr("5 Arrows (Colored)")},
        {QStringLiteral("5ArrowsGray"), QObject::tr("5 Arrows (Gray)")},
        {QStringLiteral("5Rating"), QObject::tr("5 Ratings")},
        {QStringLiteral("5Quarters"), QObject::tr("5 Quarters")},
        {QStringLiteral("5Boxes"), QObject::tr("5 Boxes")}};
    return Names;
}

std::vector<StopFields> DefaultStops(ValueStyle style, const QString& iconSet)
{
    const QColor red(0xF8, 0x69, 0x6B), yellow(0xFF, 0xEB, 0x84), green(0x63, 0xBE, 0x7B);
    using Kind = StopFields::Kind;
    switch (style) {
    case ValueStyle::TwoColorScale: return {{Kind::Lowest, {}, red}, {Kind::Highest, {}, green}};
    case ValueStyle::ThreeColorScale:
        return {{Kind::Lowest, {}, red}, {Kind::Percentile, QStringLiteral("50"), yellow}, {Kind::Highest, {}, green}};
    // Data bar stops carry no colour; the bar's own colour is held apart, and setFields supplies
    // one when it is missing.
    case ValueStyle::DataBar: return {{Kind::Lowest, {}, {}}, {Kind::Highest, {}, {}}};
    case ValueStyle::IconSet: break;
    }
    // Equal shares of the way from the lowest number to the highest.
    std::vector<StopFields> stops;
    // Thresholds at round(100*i/count) percent: 3 icons give 0, 33, 67 and 5 give 0, 20, 40, 60,
    // 80; the first is 0 and is hidden in the dialog.
    const int count = spreadsheet::IconCount(iconSet);
    for (int i = 0; i < count; ++i)
        stops.push_back({Kind::Percent, QString::number(std::round(100.0 * i / count)), {}});
    return stops;
}

ConditionalRule NewRuleStart()
{
    // The default fields with their style's thresholds go through RuleOfFields, so this throws as
    // that function does if the defaults fail its checks.
    RuleFields fields;
    fields.stops = DefaultStops(fields.style, fields.iconSet);
    return RuleOfFields(fields);
}

bool Highlights(const RuleFields& fields)
{
    // Every kind but ByValues highlights cells with a format; RuleOfFields keeps the format only
    // for those kinds.
    return fields.kind != RuleKind::ByValues;
}

RuleFields FieldsOfRule(const ConditionalRule& rule)
{
    RuleFields fields;
    fields.stopIfTrue = rule.stopIfTrue;
    // A rule without a format starts from an empty one, so the format part shows nothing set.
    fields.format = rule.format.value_or(spreadsheet::DifferentialFormat{});
    const auto byValues = [&](ValueStyle style) {
        fields.kind = RuleKind::ByValues;
        fields.style = style;
        for (const ScaleStop& stop : rule.stops)
            fields.stops.push_back(FieldsOfStop(stop));
    };
    switch (rule.type) {
    case ConditionalType::ColorScale:
        // A colour scale with exactly three stops opens as 3-color; any other count opens as
        // 2-color, and RuleOfFields then demands exactly two stops.
        byValues(rule.stops.size() == 3 ? ValueStyle::ThreeColorScale : ValueStyle::TwoColorScale);
        break;
    case ConditionalType::DataBar:
        byValues(ValueStyle::DataBar);
        fields.barColor = rule.barColor;
        fields.gradient = rule.gradient;
        fields.showValue = rule.showValue;
        break;
    case ConditionalType::IconSet:
        byValues(ValueStyle::IconSet);
        fields.iconSet = rule.iconSet;
        fields.reverseIcons = rule.reverseIcons;
        fields.showValue = rule.showValue;
        break;
    case ConditionalType::CellValue:
        fields.kind = RuleKind::CellsThatContain;
        fields.op = rule.op;
        fields.first = rule.formulas.empty() ? QString() : OperandText(rule.formulas[0]);
        fields.second = rule.formulas.size() < 2 ? QString() : OperandText(rule.formulas[1]);
        break;
    case ConditionalType::ContainsText:
    case ConditionalType::NotContainsText:
    case ConditionalType::BeginsWith:
    case ConditionalType::EndsWith:
        fields.kind = RuleKind::CellsThatContain;
        fields.contains = ContainKind::SpecificText;
        fields.textMatch = rule.type;
        fields.text = rule.text;
        break;
    case ConditionalType::Blanks:
    case ConditionalType::NoBlanks:
    case ConditionalType::Errors:
    case ConditionalType::NoErrors:
        fields.kind = RuleKind::CellsThatContain;
        // The type's position in kContainTypes is its ContainKind: Errors, at position 4, gives
        // the fifth item of m_contains.
        fields.contains = ContainKind(std::find(std::begin(kContainTypes), std::end(kContainTypes), rule.type) - std::begin(kContainTypes));
        break;
    case ConditionalType::TopBottom:
        fields.kind = RuleKind::TopBottom;
        fields.bottom = rule.bottom;
        fields.rank = rule.rank;
        fields.percent = rule.percent;
        break;
    case ConditionalType::Average:
        fields.kind = RuleKind::Average;
        fields.below = rule.below;
        break;
    case ConditionalType::DuplicateValues:
    case ConditionalType::UniqueValues:
        fields.kind = RuleKind::UniqueOrDuplicate;
        fields.duplicates = rule.type == ConditionalType::DuplicateValues;
        break;
    case ConditionalType::Expression:
        fields.kind = RuleKind::Formula;
        // The stored formula has no '='; the field shows one, and RuleOfFields strips it again.
        fields.formula = rule.formulas.empty() ? QString() : u'=' + rule.formulas.front();
        break;
    case ConditionalType::Other:
        // Throws before any field is used; called from Ask, this reaches Ask's caller and no
        // dialog opens.
        throw SpreadsheetError(QObject::tr("Rules of the type \"%1\" cannot be edited here.").arg(rule.fileType));
    }
    return fields;
}

ConditionalRule RuleOfFields(const RuleFields& fields)
{
    ConditionalRule rule;
    rule.stopIfTrue = fields.stopIfTrue;
    // Only highlighting kinds get a format; a scale, bar or icon rule leaves its format unset.
    if (Highlights(fields))
        rule.format = fields.format;
    switch (fields.kind) {
    case RuleKind::ByValues: {
        const int count = StopCount(fields.style, fields.iconSet);
        // The checks run in order and the first failing one throws, so the user sees one message
        // at a time.
        if (count == 0)
            throw SpreadsheetError(QObject::tr("Choose an icon style."));
        // Every threshold must be there: a 4-icon set needs 4 stops although the dialog hides the
        // first.
        if (int(fields.stops.size()) != count)
            throw SpreadsheetError(QObject::tr("The style needs %1 thresholds.").arg(count));
        const QStringList names = StopNames(fields.style, count);
        const bool scale = fields.style == ValueStyle::TwoColorScale || fields.style == ValueStyle::ThreeColorScale;
        for (int i = 0; i < count; ++i) {
            rule.stops.push_back(StopOfFields(fields.stops[std::size_t(i)], names[i]));
            // Colour scales need a colour at every stop; data bar and icon stops carry none.
            if (scale && !rule.stops.back().color.isValid())
                throw SpreadsheetError(QObject::tr("Choose the colour of the %1.").arg(names[i]));
        }
        switch (fields.style) {
        case ValueStyle::TwoColorScale:
        case ValueStyle::ThreeColorScale: rule.type = ConditionalType::ColorScale; break;
        case ValueStyle::DataBar:
            if (!fields.barColor.isValid())
                throw SpreadsheetError(QObject::tr("Choose the colour of the bars."));
            rule.type = ConditionalType::DataBar;
            rule.barColor = fields.barColor;
            rule.gradient = fields.gradient;
            rule.showValue = fields.showValue;
            break;
        case ValueStyle::IconSet:
            rule.type = ConditionalType::IconSet;
            rule.iconSet = fields.iconSet;
            rule.reverseIcons = fields.reverseIcons;
            rule.showValue = fields.showValue;
            break;
        }
        break;
    }
    case RuleKind::CellsThatContain:
        // The ContainKind picks the type; for Specific Text it is replaced below by the chosen
        // match.
        rule.type = kContainTypes[int(fields.contains)];
        if (fields.contains == ContainKind::CellValue) {
            const auto& operators = CellValueOperators();
            if (std::none_of(operators.begin(), operators.end(), [&](const auto& op) { return op.first == fields.op; }))
                throw SpreadsheetError(QObject::tr("Choose how to compare the cell value."));
            rule.op = fields.op;
            if (fields.first.trimmed().isEmpty())
                throw SpreadsheetError(QObject::tr("Enter a value to compare with."));
            rule.formulas.push_back(OperandFormula(fields.first));
            // Only the two range operators use a second operand; for the others the second field
            // is not read.
            if (rule.op == u"between" || rule.op == u"notBetween") {
                if (fields.second.trimmed().isEmpty())
                    throw SpreadsheetError(QObject::tr("Enter the second value."));
                rule.formulas.push_back(OperandFormula(fields.second));
            }
        } else if (fields.contains == ContainKind::SpecificText) {
            if (std::find(std::begin(kTextMatches), std::end(kTextMatches), fields.textMatch) == std::end(kTextMatches))
                throw SpreadsheetError(QObject::tr("Choose how to match the text."));
            rule.type = fields.textMatch;
            rule.text = fields.text;
            // The text is not trimmed, so spaces alone count as text to look for.
            if (rule.text.isEmpty())
                throw SpreadsheetError(QObject::tr("Enter the text to look for."));
        }
        break;
    case RuleKind::TopBottom: {
        // A percent rank must be 1 to 100, a count rank 1 to 1000: rank 500 with percent on passes
        // the spin box but fails here.
        const int most = fields.percent ? 100 : 1000;
        if (fields.rank < 1 || fields.rank > most)
            throw SpreadsheetError(QObject::tr("The rank must be from 1 to %1.").arg(most));
        rule.type = ConditionalType::TopBottom;
        rule.bottom = fields.bottom;
        rule.rank = fields.rank;
        rule.percent = fields.percent;
        break;
    }
    case RuleKind::Average:
        rule.type = ConditionalType::Average;
        rule.below = fields.below;
        break;
    case RuleKind::UniqueOrDuplicate:
        rule.type = fields.duplicates ? ConditionalType::DuplicateValues : ConditionalType::UniqueValues;
        break;
    case RuleKind::Formula:
        rule.type = ConditionalType::Expression;
        // The formula is checked and stored without its '='; a lone '=' counts as empty.
        if (WithoutEquals(fields.formula).isEmpty())
            throw SpreadsheetError(QObject::tr("Enter a formula."));
        rule.formulas.push_back(WithoutEquals(fields.formula));
        break;
    }
    return rule;
}

// ---- The dialog ----------------------------------------------------------------------

TConditionalRuleFrm::TConditionalRuleFrm(const RuleFields& start, bool editing,
                                         std::function<QColor(const QColor&)> askForColor, QWidget* parent)
    : QDialog(parent), m_askForColor(std::move(askForColor)), m_kind(new QComboBox), m_pages(new QStackedWidget),
      m_stopIfTrue(new QCheckBox(tr("Stop If True"))), m_error(new QLabel)
{
    setObjectName(QStringLiteral("ConditionalRuleFrm"));
    setWindowTitle(editing ? tr("Edit Formatting Rule") : tr("New Formatting Rule"));
    // The items follow RuleKind's order: fields() casts the index to RuleKind and updateShown
    // shows the page of the same index, so the pages below are added in this order too.
    for (const QString& kind : {tr("Format all cells based on their values"), tr("Format only cells that contain"),
                                tr("Format only top or bottom ranked values"),
                                tr("Format only values that are above or below average"),
                                tr("Format only unique or duplicate values"), tr("Use a formula to determine which cells to format")})
        m_kind->addItem(kind);
    m_pages->addWidget(makeByValuesPage());
    m_pages->addWidget(makeContainsPage());
    m_pages->addWidget(makeTopBottomPage());
    // Index 0 is above and 1 below, read back as fields.below.
    m_aboveOrBelow = new QComboBox;
    m_aboveOrBelow->addItems({tr("above"), tr("below")});
    auto* average = new QWidget;
    auto* averageRow = new QHBoxLayout(average);
    averageRow->addWidget(new QLabel(tr("Format values that are")));
    averageRow->addWidget(m_aboveOrBelow);
    averageRow->addWidget(new QLabel(tr("the average of the selected range")), 1);
    m_pages->addWidget(average);
    m_uniqueOrDuplicate = new QComboBox;
    // Index 0 is duplicate, read back as fields.duplicates.
    m_uniqueOrDuplicate->addItems({tr("duplicate"), tr("unique")});
    auto* unique = new QWidget;
    auto* uniqueRow = new QHBoxLayout(unique);
    uniqueRow->addWidget(new QLabel(tr("Format all")));
    uniqueRow->addWidget(m_uniqueOrDuplicate);
    uniqueRow->addWidget(new QLabel(tr("values in the selected range")), 1);
    m_pages->addWidget(unique);
    m_formula = new QLineEdit;
    m_formula->setObjectName(QStringLiteral("Formula"));
    auto* formula = new QWidget;
    auto* formulaColumn = new QVBoxLayout(formula);
    formulaColumn->addWidget(new QLabel(tr("Format values where this formula is true:")));
    formulaColumn->addWidget(m_formula);
    formulaColumn->addStretch();
    m_pages->addWidget(formula);

    m_formatPart = makeFormatPart();
    m_error->setObjectName(QStringLiteral("Error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #9C0006"));
    auto* description = new QGroupBox(tr("Edit the Rule Description:"));
    auto* descriptionColumn = new QVBoxLayout(description);
    descriptionColumn->addWidget(m_pages);
    descriptionColumn->addWidget(m_formatPart);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK goes to the overriding accept, which validates first; Cancel closes at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &TConditionalRuleFrm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select a Rule Type:")));
    layout->addWidget(m_kind);
    layout->addWidget(description);
    layout->addWidget(m_stopIfTrue);
    layout->addWidget(m_error);
    layout->addWidget(buttons);

    // updateShown runs on each change that alters which widgets show or how the preview looks, and
    // it also clears the error line.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TConditionalRuleFrm::updateShown);
    // Another style or icon set starts from its own thresholds.
    const auto restartStops = [this] {
        // Reading every field and setting them back keeps all other entries while only the
        // thresholds restart.
        RuleFields shown = fields();
        shown.stops = DefaultStops(shown.style, shown.iconSet);
        setFields(shown);
    };
    // Bound to activated, which only a user's pick emits, so setFields choosing a style or icon
    // set does not discard the thresholds it was given.
    connect(m_style, &QComboBox::activated, this, restartStops);
    connect(m_iconSet, &QComboBox::activated, this, restartStops);
    connect(m_contains, &QComboBox::currentIndexChanged, this, &TConditionalRuleFrm::updateShown);
    connect(m_operator, &QComboBox::currentIndexChanged, this, &TConditionalRuleFrm::updateShown);
    for (QComboBox* kind : m_stopKinds)
        connect(kind, &QComboBox::currentIndexChanged, this, &TConditionalRuleFrm::updateShown);
    connect(m_bold, &QCheckBox::toggled, this, &TConditionalRuleFrm::updateShown);
    connect(m_italic, &QCheckBox::toggled, this, &TConditionalRuleFrm::updateShown);
    // setFields needs every widget and connection made above, so it comes last; the width is then
    // set to 520 and the height to what the layout asks for.
    setFields(start);
    resize(520, sizeHint().height());
}

QWidget* TConditionalRuleFrm::makeByValuesPage()
{
    m_style = new QComboBox;
    m_style->setObjectName(QStringLiteral("Style"));
    // The items follow ValueStyle's order, since fields() and updateShown cast the index to
    // ValueStyle.
    for (const QString& style : {tr("2-Color Scale"), tr("3-Color Scale"), tr("Data Bar"), tr("Icon Sets")})
        m_style->addItem(style);
    m_iconSet = new QComboBox;
    for (const auto& [name, caption] : IconSetNames())
        m_iconSet->addItem(caption, name);
    m_reverseIcons = new QCheckBox(tr("Reverse Icon Order"));
    m_valueHidden = new QCheckBox(tr("Show Bar/Icon Only"));
    m_barColor = new QToolButton;
    connect(m_barColor, &QToolButton::clicked, this, [this] { chooseColor(m_barColor); });
    m_gradient = new QCheckBox(tr("Gradient Fill"));

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(new QLabel(tr("Format Style:")));
    styleRow->addWidget(m_style);
    styleRow->addWidget(m_iconSet);
    styleRow->addStretch();
    column->addLayout(styleRow);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Type")), 0, 1);
    grid->addWidget(new QLabel(tr("Value")), 0, 2);
    // All five rows are built up front; updateShown hides the ones the chosen style doesn't use.
    for (int i = 0; i < kMostStops; ++i) {
        auto* label = new QLabel;
        auto* kind = new QComboBox;
        // Each item's data is its position, 0 to 5, read back as StopFields::Kind, so these
        // captions must follow that enum's order.
        for (const QString& caption : {tr("Lowest Value"), tr("Highest Value"), tr("Number"), tr("Percent"),
                                       tr("Percentile"), tr("Formula")})
            kind->addItem(caption, kind->count());
        auto* value = new QLineEdit;
        auto* color = new QToolButton;
        // The row's colour button is captured by pointer, so a click asks for the colour of that
        // row's stop.
        connect(color, &QToolButton::clicked, this, [this, color] { chooseColor(color); });
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(kind, i + 1, 1);
        grid->addWidget(value, i + 1, 2);
        grid->addWidget(color, i + 1, 3);
        m_stopLabels.push_back(label);
        m_stopKinds.push_back(kind);
        m_stopValues.push_back(value);
        m_stopColors.push_back(color);
    }
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    auto* options = new QHBoxLayout;
    options->addWidget(m_barColor);
    options->addWidget(m_gradient);
    options->addWidget(m_reverseIcons);
    options->addWidget(m_valueHidden);
    options->addStretch();
    column->addLayout(options);
    column->addStretch();
    return page;
}

QWidget* TConditionalRuleFrm::makeContainsPage()
{
    m_contains = new QComboBox;
    m_contains->setObjectName(QStringLiteral("Contains"));
    // The items follow ContainKind's order, the same as kContainTypes.
    m_contains->addItems({tr("Cell Value"), tr("Specific Text"), tr("Blanks"), tr("No Blanks"), tr("Errors"), tr("No Errors")});
    m_operator = new QComboBox;
    // Item data is the operator's name in the file, read back into fields.op.
    for (const auto& [name, caption] : CellValueOperators())
        m_operator->addItem(caption, name);
    m_first = new QLineEdit;
    m_second = new QLineEdit;
    m_textMatch = new QComboBox;
    // Item data is int(type), so SelectData and fields() map between items and ConditionalType.
    for (const auto& [type, caption] : {std::pair{ConditionalType::ContainsText, tr("containing")},
                                        {ConditionalType::NotContainsText, tr("not containing")},
                                        {ConditionalType::BeginsWith, tr("beginning with")},
                                        {ConditionalType::EndsWith, tr("ending with")}})
        m_textMatch->addItem(caption, int(type));
    m_text = new QLineEdit;

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel(tr("Format only cells with:")));
    auto* row = new QHBoxLayout;
    row->addWidget(m_contains);
    row->addWidget(m_operator);
    row->addWidget(m_first, 1);
    auto* and_ = new QLabel(tr("and"));
    // Named so updateShown can find it and show it only for between and not between.
    and_->setObjectName(QStringLiteral("And"));
    row->addWidget(and_);
    row->addWidget(m_second, 1);
    row->addWidget(m_textMatch);
    row->addWidget(m_text, 1);
    column->addLayout(row);
    column->addStretch();
    return page;
}

QWidget* TConditionalRuleFrm::makeTopBottomPage()
{
    m_topOrBottom = new QComboBox;
    m_topOrBottom->addItems({tr("Top"), tr("Bottom")});
    m_rank = new QSpinBox;
    // The spin box allows up to 1000; the lower limit of 100 for percent ranks is checked only in
    // RuleOfFields.
    m_rank->setRange(1, 1000);
    m_percent = new QCheckBox(tr("% of the selected range"));
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->addWidget(new QLabel(tr("Format values that rank in the")));
    row->addWidget(m_topOrBottom);
    row->addWidget(m_rank);
    row->addWidget(m_percent, 1);
    return page;
}

QWidget* TConditionalRuleFrm::makeFormatPart()
{
    m_fontColor = new QToolButton;
    m_fill = new QToolButton;
    connect(m_fontColor, &QToolButton::clicked, this, [this] { chooseColor(m_fontColor); });
    connect(m_fill, &QToolButton::clicked, this, [this] { chooseColor(m_fill); });
    m_bold = new QCheckBox(tr("Bold"));
    m_italic = new QCheckBox(tr("Italic"));
    m_preview = new QLabel(tr("AaBbCcYyZz"));
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(160, 28);
    auto* clear = new QPushButton(tr("Clear"));
    // Clear empties the whole format, colours, bold and italic, and keeps every other field by
    // reading them all and setting them back.
    connect(clear, &QPushButton::clicked, this, [this] {
        RuleFields shown = fields();
        shown.format = {};
        setFields(shown);
    });
    auto* part = new QGroupBox(tr("Format"));
    auto* grid = new QGridLayout(part);
    grid->addWidget(new QLabel(tr("Font color:")), 0, 0);
    grid->addWidget(m_fontColor, 0, 1);
    grid->addWidget(m_bold, 0, 2);
    grid->addWidget(m_italic, 0, 3);
    grid->addWidget(new QLabel(tr("Fill:")), 1, 0);
    grid->addWidget(m_fill, 1, 1);
    grid->addWidget(clear, 1, 2);
    grid->addWidget(new QLabel(tr("Preview:")), 0, 4);
    grid->addWidget(m_preview, 0, 5, 2, 1);
    grid->setColumnStretch(5, 1);
    return part;
}

void TConditionalRuleFrm::chooseColor(QToolButton* button)
{
    // The button's colour seeds the colour dialog; an invalid answer means cancelled and leaves
    // the colour. updateShown runs either way to refresh the preview and clear the error.
    const QColor color = m_askForColor(ColorOf(button));
    if (color.isValid())
        SetColor(button, color);
    updateShown();
}

RuleFields TConditionalRuleFrm::fields() const
{
    RuleFields fields;
    // Every page is read whatever the kind, so the fields carry the hidden pages' values too;
    // RuleOfFields uses only the chosen kind's part.
    fields.kind = RuleKind(m_kind->currentIndex());
    fields.style = ValueStyle(m_style->currentIndex());
    fields.iconSet = m_iconSet->currentData().toString();
    // Only as many rows as the style needs are read, including row 0 of an icon set, which is
    // hidden but keeps its threshold.
    for (int i = 0; i < StopCount(fields.style, fields.iconSet); ++i) {
        const bool scale = fields.style == ValueStyle::TwoColorScale || fields.style == ValueStyle::ThreeColorScale;
        const QString value = m_stopValues[std::size_t(i)]->text();
        const StopFields::Kind kind = StopFields::Kind(m_stopKinds[std::size_t(i)]->currentData().toInt());
        const bool valued = kind != StopFields::Kind::Lowest && kind != StopFields::Kind::Highest;
        // Lowest and highest stops drop any text left in their value box, and only scale stops
        // keep a colour.
        fields.stops.push_back({kind, valued ? value : QString(), scale ? ColorOf(m_stopColors[std::size_t(i)]) : QColor()});
    }
    if (fields.style == ValueStyle::DataBar)
        fields.barColor = ColorOf(m_barColor);
    if (fields.style == ValueStyle::DataBar || fields.style == ValueStyle::IconSet)
        fields.showValue = !m_valueHidden->isChecked();
    // Gradient reads true for every style but a data bar, where the check box decides.
    fields.gradient = fields.style != ValueStyle::DataBar || m_gradient->isChecked();
    // Away from icon sets, the icon set falls back to RuleFields' default, so a set picked and
    // then left behind is not kept.
    if (fields.style == ValueStyle::IconSet)
        fields.reverseIcons = m_reverseIcons->isChecked();
    else
        fields.iconSet = RuleFields().iconSet;
    fields.contains = ContainKind(m_contains->currentIndex());
    fields.op = m_operator->currentData().toString();
    fields.first = m_first->text();
    // The second operand is kept only for the two range operators.
    fields.second = fields.op == u"between" || fields.op == u"notBetween" ? m_second->text() : QString();
    fields.textMatch = ConditionalType(m_textMatch->currentData().toInt());
    fields.text = m_text->text();
    fields.bottom = m_topOrBottom->currentIndex() == 1;
    fields.rank = m_rank->value();
    fields.percent = m_percent->isChecked();
    fields.below = m_aboveOrBelow->currentIndex() == 1;
    // Index 0 of this box is duplicate.
    fields.duplicates = m_uniqueOrDuplicate->currentIndex() == 0;
    fields.formula = m_formula->text();
    fields.format = {ColorOf(m_fontColor), m_bold->isChecked(), m_italic->isChecked(), ColorOf(m_fill)};
    fields.stopIfTrue = m_stopIfTrue->isChecked();
    return fields;
}

void TConditionalRuleFrm::setFields(const RuleFields& fields)
{
    // Each index change emits currentIndexChanged and runs updateShown on half-set widgets; the
    // updateShown at the end settles what shows.
    m_kind->setCurrentIndex(int(fields.kind));
    m_style->setCurrentIndex(int(fields.style));
    m_iconSet->setCurrentIndex(std::max(0, m_iconSet->findData(fields.iconSet)));
    // Fields with no stops get their style's defaults, and rows beyond the stops get an empty
    // StopFields.
    const std::vector<StopFields> stops = fields.stops.empty() ? DefaultStops(fields.style, fields.iconSet) : fields.stops;
    for (std::size_t i = 0; i < m_stopKinds.size(); ++i) {
        const StopFields stop = i < stops.size() ? stops[i] : StopFields{};
        SelectData(m_stopKinds[i], stop.kind);
        m_stopValues[i]->setText(stop.value);
        SetColor(m_stopColors[i], stop.color);
    }
    // A bar without a colour gets a default one, so a new data bar passes RuleOfFields' colour
    // check.
    SetColor(m_barColor, fields.barColor.isValid() ? fields.barColor : QColor(0x63, 0x8E, 0xC6));
    m_gradient->setChecked(fields.gradient);
    m_reverseIcons->setChecked(fields.reverseIcons);
    m_valueHidden->setChecked(!fields.showValue);
    m_contains->setCurrentIndex(int(fields.contains));
    m_operator->setCurrentIndex(std::max(0, m_operator->findData(fields.op)));
    m_first->setText(fields.first);
    m_second->setText(fields.second);
    SelectData(m_textMatch, fields.textMatch);
    m_text->setText(fields.text);
    m_topOrBottom->setCurrentIndex(fields.bottom ? 1 : 0);
    m_rank->setValue(fields.rank);
    m_percent->setChecked(fields.percent);
    m_aboveOrBelow->setCurrentIndex(fields.below ? 1 : 0);
    m_uniqueOrDuplicate->setCurrentIndex(fields.duplicates ? 0 : 1);
    m_formula->setText(fields.formula);
    SetColor(m_fontColor, fields.format.fontColor);
    SetColor(m_fill, fields.format.fill);
    m_bold->setChecked(fields.format.bold);
    m_italic->setChecked(fields.format.italic);
    m_stopIfTrue->setChecked(fields.stopIfTrue);
    updateShown();
}

void TConditionalRuleFrm::updateShown()
{
    const RuleKind kind = RuleKind(m_kind->currentIndex());
    // The pages were added in RuleKind's order, so a kind's index is its page.
    m_pages->setCurrentIndex(int(kind));
    const ValueStyle style = ValueStyle(m_style->currentIndex());
    const bool icons = style == ValueStyle::IconSet, bar = style == ValueStyle::DataBar;
    const bool scale = !icons && !bar;
    const int count = StopCount(style, m_iconSet->currentData().toString());
    const QStringList names = StopNames(style, count);
    for (int i = 0; i < kMostStops; ++i) {
        // The first icon takes what the others leave: it has no threshold of its own.
        const bool shown = i < count && !(icons && i == 0);
        const auto stopKind = StopFields::Kind(m_stopKinds[std::size_t(i)]->currentData().toInt());
        m_stopLabels[std::size_t(i)]->setVisible(shown);
        m_stopKinds[std::size_t(i)]->setVisible(shown);
        m_stopValues[std::size_t(i)]->setVisible(shown);
        // A Lowest or Highest row has no value to type, so its box is disabled.
        m_stopValues[std::size_t(i)]->setEnabled(stopKind != StopFields::Kind::Lowest && stopKind != StopFields::Kind::Highest);
        // Only colour scales choose a colour per stop.
        m_stopColors[std::size_t(i)]->setVisible(shown && scale);
        if (i < count) {
            QString name = names[i];
            // Capitalised for the label: "minimum" shows as "Minimum:".
            name[0] = name[0].toUpper();
            m_stopLabels[std::size_t(i)]->setText(icons ? tr("Icon %1 when value >=").arg(i + 1) : name + u':');
        }
    }
    m_iconSet->setVisible(icons);
    m_reverseIcons->setVisible(icons);
    m_barColor->setVisible(bar);
    m_gradient->setVisible(bar);
    m_valueHidden->setVisible(icons || bar);

    const ContainKind contains = ContainKind(m_contains->currentIndex());
    const bool comparison = contains == ContainKind::CellValue, text = contains == ContainKind::SpecificText;
    const QString op = m_operator->currentData().toString();
    const bool two = comparison && (op == u"between" || op == u"notBetween");
    m_operator->setVisible(comparison);
    m_first->setVisible(comparison);
    m_second->setVisible(two);
    // The "and" label is found by the object name makeContainsPage gave it.
    m_pages->widget(int(RuleKind::CellsThatContain))->findChild<QLabel*>(QStringLiteral("And"))->setVisible(two);
    m_textMatch->setVisible(text);
    m_text->setVisible(text);

    // The format part shows for the same kinds Highlights accepts.
    m_formatPart->setVisible(kind != RuleKind::ByValues);
    const QColor fontColor = ColorOf(m_fontColor), fill = ColorOf(m_fill);
    // Unset colours preview as black text on white.
    m_preview->setStyleSheet(QStringLiteral("QLabel { border: 1px solid gray; color: %1; background: %2; font-weight: %3; font-style: %4; }")
                                 .arg(fontColor.isValid() ? fontColor.name() : QStringLiteral("black"),
                                      fill.isValid() ? fill.name() : QStringLiteral("white"),
                                      m_bold->isChecked() ? QStringLiteral("bold") : QStringLiteral("normal"),
                                      m_italic->isChecked() ? QStringLiteral("italic") : QStringLiteral("normal")));
    // Each change clears the last error, which only accept sets.
    m_error->clear();
}

void TConditionalRuleFrm::accept()
{
    try {
        // The rule is built only to run the checks; the result is dropped and Ask builds it again
        // after exec.
        RuleOfFields(fields());
    } catch (const SpreadsheetError& error) {
        // The message shows under the fields and the dialog stays open; exceptions of other types
        // propagate.
        m_error->setText(error.message());
        return;
    }
    QDialog::accept();
}

std::optional<ConditionalRule> TConditionalRuleFrm::Ask(const ConditionalRule& start, bool editing,
                                                        const std::function<QColor(const QColor&)>& askForColor,
                                                        QWidget* parent)
{
    // FieldsOfRule throws for a rule type the dialog cannot edit, before the dialog is made.
    TConditionalRuleFrm dialog(FieldsOfRule(start), editing, askForColor, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // accept has already checked these same fields, so this call passes those checks.
    ConditionalRule rule = RuleOfFields(dialog.fields());
    // An unchanged look keeps the file's format, with what the model does not know of it.
    if (rule.format == start.format)
        rule.fileFormat = start.fileFormat;
    return rule;
}
