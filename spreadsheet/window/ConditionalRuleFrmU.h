#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;

// The New Rule and Edit Rule dialog of conditional formatting: a rule by the kinds users
// know, and for the rules that highlight cells, their format.

// The kinds of rule the dialog offers, in its order.
enum class RuleKind { ByValues, CellsThatContain, TopBottom, Average, UniqueOrDuplicate, Formula };
// How a rule of the kind ByValues shows the values.
enum class ValueStyle { TwoColorScale, ThreeColorScale, DataBar, IconSet };
// What a rule of the kind CellsThatContain looks at.
enum class ContainKind { CellValue, SpecificText, Blanks, NoBlanks, Errors, NoErrors };

// A threshold as the dialog shows it: its kind ("Formula" included), and its value typed
// as text (a number, or a formula with or without its "=").
struct StopFields {
    enum class Kind { Lowest, Highest, Number, Percent, Percentile, Formula } kind = Kind::Lowest;
    QString value;
    QColor color;              // colour scales only
    bool operator==(const StopFields&) const = default;
};

// What the dialog's fields hold; each kind reads only its own.
struct RuleFields {
    RuleKind kind = RuleKind::ByValues;
    // ByValues: stops as the style has them (2 for a 2-colour scale and a data bar, 3 for a
    // 3-colour scale, one per icon for an icon set, the first icon's unused).
    ValueStyle style = ValueStyle::TwoColorScale;
    std::vector<StopFields> stops;
    QColor barColor;
    bool gradient = true;
    QString iconSet = QStringLiteral("3TrafficLights1");
    bool reverseIcons = false;
    bool showValue = true;
    // CellsThatContain: a comparison of the value with one or two values typed as text
    // ("5", "text", "=A1"), or a text match.
    ContainKind contains = ContainKind::CellValue;
    QString op = QStringLiteral("between");
    QString first, second;
    spreadsheet::ConditionalType textMatch = spreadsheet::ConditionalType::ContainsText;
    QString text;
    // TopBottom and Average.
    bool bottom = false;
    int rank = 10;
    bool percent = false;
    bool below = false;
    // UniqueOrDuplicate.
    bool duplicates = true;
    // Formula, with or without its "=".
    QString formula;
    // The rules that highlight cells.
    spreadsheet::DifferentialFormat format;
    bool stopIfTrue = false;
    bool operator==(const RuleFields&) const = default;
};

// The operators of a cell value comparison, as the file names them, and as users read them.
const std::vector<std::pair<QString, QString>>& CellValueOperators();
// The icon sets as the file names them, and as users read them.
const std::vector<std::pair<QString, QString>>& IconSetNames();

// The fields of a rule, and the rule of fields. Each raises a SpreadsheetError that says
// why: a rule of a type the dialog does not edit (ConditionalType::Other); fields that make
// no rule (a missing value, a threshold that is no number), saying what to correct.
RuleFields FieldsOfRule(const spreadsheet::ConditionalRule& rule);
spreadsheet::ConditionalRule RuleOfFields(const RuleFields& fields);
// Whether rules of the kind highlight cells with a format.
bool Highlights(const RuleFields& fields);
// The rule New Rule starts from: a 2-colour scale of DefaultStops.
spreadsheet::ConditionalRule NewRuleStart();
// The stops a style starts with (the icon set's by its number of icons).
std::vector<StopFields> DefaultStops(ValueStyle style, const QString& iconSet);

class TConditionalRuleFrm final : public QDialog {
    Q_OBJECT

public:
    // `askForColor` asks for the colours, starting from the current one (invalid: cancelled);
    // `editing` a rule, rather than making a new one, names the dialog.
    TConditionalRuleFrm(const RuleFields& start, bool editing, std::function<QColor(const QColor&)> askForColor,
                        QWidget* parent = nullptr);

    // Shows the dialog on `start`: the rule of its fields, none when the user cancels.
    // Raises a SpreadsheetError for a rule of a type it cannot edit (see FieldsOfRule).
    static std::optional<spreadsheet::ConditionalRule> Ask(const spreadsheet::ConditionalRule& start, bool editing,
                                                           const std::function<QColor(const QColor&)>& askForColor,
                                                           QWidget* parent);

    RuleFields fields() const;
    void setFields(const RuleFields& fields);

    void accept() override;

private:
    QWidget* makeByValuesPage();
    QWidget* makeContainsPage();
    QWidget* makeTopBottomPage();
    QWidget* makeFormatPart();
    // Shows the parts the kind and style use, the stops' rows and the preview.
    void updateShown();
    void chooseColor(QToolButton* button);

    std::function<QColor(const QColor&)> m_askForColor;
    QComboBox* m_kind;
    QStackedWidget* m_pages;
    // ByValues
    QComboBox* m_style;
    std::vector<QLabel*> m_stopLabels;
    std::vector<QComboBox*> m_stopKinds;
    std::vector<QLineEdit*> m_stopValues;
    std::vector<QToolButton*> m_stopColors;
    QToolButton* m_barColor;
    QCheckBox* m_gradient;
    QComboBox* m_iconSet;
    QCheckBox* m_reverseIcons;
    QCheckBox* m_valueHidden;
    // CellsThatContain
    QComboBox* m_contains;
    QComboBox* m_operator;
    QLineEdit* m_first;
    QLineEdit* m_second;
    QComboBox* m_textMatch;
    QLineEdit* m_text;
    // TopBottom, Average, UniqueOrDuplicate, Formula
    QComboBox* m_topOrBottom;
    QSpinBox* m_rank;
    QCheckBox* m_percent;
    QComboBox* m_aboveOrBelow;
    QComboBox* m_uniqueOrDuplicate;
    QLineEdit* m_formula;
    // The format
    QWidget* m_formatPart;
    QToolButton* m_fontColor;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QToolButton* m_fill;
    QLabel* m_preview;
    QCheckBox* m_stopIfTrue;
    QLabel* m_error;
};
