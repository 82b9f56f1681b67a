// The spreadsheet window's dialogs of conditional formatting rules and of borders: their
// fields and the rules they make, what the new kinds of rule give the cells, their edits
// through the window with undo, and saving read back by our reader and by LibreOffice.

#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/formula/ConditionalEvaluation.h"
#include "spreadsheet/model/ConditionalFormat.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/BorderFrmU.h"
#include "spreadsheet/window/ConditionalRuleFrmU.h"
#include "spreadsheet/window/ConditionalRulesFrmU.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

using namespace spreadsheet;
using Kind = StopFields::Kind;

// QTest::addColumn and QFETCH carry each row's values as QVariant, which needs RuleFields and
// BorderChoice to be declared as metatypes.
Q_DECLARE_METATYPE(RuleFields)
Q_DECLARE_METATYPE(BorderChoice)

namespace {

// The stop colours are shared between the fields and the expected results, so a scale colour can
// be compared with the stop that should produce it.
const QColor kRed(0xF8, 0x69, 0x6B), kGreen(0x63, 0xBE, 0x7B), kYellow(0xFF, 0xEB, 0x84);
// Every highlighting rule built by the helpers below gets this look, so round trips also compare a
// non-empty format.
const DifferentialFormat kLook{QColor(0x9C, 0x00, 0x06), true, true, QColor(0xFF, 0xC7, 0xCE)};

// Builds a rule of the cells-that-contain kind with the shared look. Comparison and TextMatch
// start from it and change only the part they need.
RuleFields Contains(ContainKind contains)
{
    RuleFields fields;
    fields.kind = RuleKind::CellsThatContain;
    fields.contains = contains;
    fields.format = kLook;
    return fields;
}

// The second value defaults to empty. For an operator that takes one value, RuleOfFields drops
// whatever is in second, as fieldsMakeFormulas shows with "ignored".
RuleFields Comparison(const QString& op, const QString& first, const QString& second = {})
{
    RuleFields fields = Contains(ContainKind::CellValue);
    fields.op = op;
    fields.first = first;
    fields.second = second;
    return fields;
}

// The match type chooses which of the four text tests the rule makes; the text is what the cells
// are searched for.
RuleFields TextMatch(ConditionalType match, const QString& text)
{
    RuleFields fields = Contains(ContainKind::SpecificText);
    fields.textMatch = match;
    fields.text = text;
    return fields;
}

// Fields it doesn't set keep their RuleFields defaults. For UniqueOrDuplicate that default makes a
// duplicates rule, since only setting duplicates to false gives UniqueValues.
RuleFields Highlight(RuleKind kind)
{
    RuleFields fields;
    fields.kind = kind;
    fields.format = kLook;
    return fields;
}

// Value-styled rules carry no highlight format. The style decides both the rule's type and how
// many stops RuleOfFields accepts: a three-colour scale rejects two.
RuleFields ByValues(ValueStyle style, std::vector<StopFields> stops)
{
    RuleFields fields;
    fields.style = style;
    fields.stops = std::move(stops);
    return fields;
}

} // namespace

// One temporary directory and one message-box recorder live as long as the test object. Each test
// that saves writes a file with its own name into the directory.
class TestExcelFrmRules : public QObject {
    Q_OBJECT

    // Column A: 1..10.
    static void FillNumbers(Workbook& book)
    {
        // Row r gets r + 1, so A10 holds 10. That is the only value ending in "0", which the
        // ends-with tests rely on.
        for (int row = 0; row < 10; ++row)
            book.setCell(0, row, 0, CellValue::fromNumber(row + 1));
    }

    // The flat ODF LibreOffice makes of a saved workbook.
    QString libreOfficeText(const QString& path)
    {
        // LibreOffice's output and its profile both go under the temporary directory. The profile
        // directory is shared with the border test's call, so every conversion uses one profile.
        return LibreOfficeFods(path, m_dir.filePath(QStringLiteral("lo")), m_dir.filePath(QStringLiteral("profile")));
    }

    // QTemporaryDir removes its directory and the saved files with it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Handed to every TExcelFrm built in these tests.
    RecordingMessageBoxes m_boxes;

private slots:
    // ---- The rule dialog's fields ----

    // Every kind of rule: fields -> rule -> the same fields, and the dialog shows the fields
    // it is given as the same rule.
    void fieldsRoundTrip_data()
    {
        // Each row gives a rule's fields and the ConditionalType that RuleOfFields must give them.
        QTest::addColumn<RuleFields>("fields");
        QTest::addColumn<ConditionalType>("type");
        // The two stops mix a number and a percent threshold, each with its own colour.
        QTest::newRow("2-colour scale") << ByValues(ValueStyle::TwoColorScale, {{Kind::Number, "5", kRed}, {Kind::Percent, "80", kGreen}})
                                        << ConditionalType::ColorScale;
        // Lowest takes no value. The formula stop keeps its "=" in the fields even though the rule
        // stores it without one.
        QTest::newRow("3-colour scale") << ByValues(ValueStyle::ThreeColorScale, {{Kind::Lowest, {}, kRed},
                                                                                  {Kind::Percentile, "50", kYellow},
                                                                                  {Kind::Formula, "=$B$1", kGreen}})
                                        << ConditionalType::ColorScale;
        // Data bar stops carry no colour. The bar's colour and the hidden value are kept in
        // separate fields.
        RuleFields bar = ByValues(ValueStyle::DataBar, {{Kind::Percentile, "10", {}}, {Kind::Highest, {}, {}}});
        bar.barColor = kGreen;
        bar.showValue = false;
        QTest::newRow("data bar") << bar << ConditionalType::DataBar;
        // Four stops go with a four-icon set; the stops mix percent, number, percentile and
        // formula thresholds.
        RuleFields icons = ByValues(ValueStyle::IconSet, {{Kind::Percent, "0", {}}, {Kind::Number, "2.5", {}},
                                                          {Kind::Percentile, "50", {}}, {Kind::Formula, "=B1", {}}});
        icons.iconSet = QStringLiteral("4Arrows");
        icons.reverseIcons = true;
        icons.showValue = false;
        QTest::newRow("icon set") << icons << ConditionalType::IconSet;
        QTest::newRow("between a number and a cell") << Comparison("between", "1", "=$A$1") << ConditionalType::CellValue;
        QTest::newRow("not between") << Comparison("notBetween", "-2.5", "7") << ConditionalType::CellValue;
        // A value that isn't a number or formula is text, and this one holds quotes that the
        // formula has to escape.
        QTest::newRow("greater than text") << Comparison("greaterThan", "say \"hi\"") << ConditionalType::CellValue;
        QTest::newRow("less or equal to a formula") << Comparison("lessThanOrEqual", "=AVERAGE(A1:A10)") << ConditionalType::CellValue;
        QTest::newRow("containing") << TextMatch(ConditionalType::ContainsText, "an") << ConditionalType::ContainsText;
        // A quote inside the searched text must survive the trip to the rule and back.
        QTest::newRow("not containing") << TextMatch(ConditionalType::NotContainsText, "x\"y") << ConditionalType::NotContainsText;
        QTest::newRow("beginning with") << TextMatch(ConditionalType::BeginsWith, "Ba") << ConditionalType::BeginsWith;
        QTest::newRow("ending with") << TextMatch(ConditionalType::EndsWith, "le") << ConditionalType::EndsWith;
        QTest::newRow("blanks") << Contains(ContainKind::Blanks) << ConditionalType::Blanks;
        QTest::newRow("no blanks") << Contains(ContainKind::NoBlanks) << ConditionalType::NoBlanks;
        QTest::newRow("errors") << Contains(ContainKind::Errors) << ConditionalType::Errors;
        // Besides the condition, this row checks stop-if-true and a format whose only part is the
        // fill.
        RuleFields noErrors = Contains(ContainKind::NoErrors);
        noErrors.stopIfTrue = true;
        noErrors.format = {{}, false, false, kYellow};
        QTest::newRow("no errors, stop if true, fill only") << noErrors << ConditionalType::NoErrors;
        // Bottom, rank and percent together must come back as a bottom 5 percent rule, not a top
        // or count rule.
        RuleFields bottom = Highlight(RuleKind::TopBottom);
        bottom.bottom = true;
        bottom.rank = 5;
        bottom.percent = true;
        QTest::newRow("bottom 5 %") << bottom << ConditionalType::TopBottom;
        RuleFields below = Highlight(RuleKind::Average);
        below.below = true;
        QTest::newRow("below average") << below << ConditionalType::Average;
        // With duplicates left at its default this becomes DuplicateValues. The next row clears it
        // to get UniqueValues.
        QTest::newRow("duplicates") << Highlight(RuleKind::UniqueOrDuplicate) << ConditionalType::DuplicateValues;
        RuleFields unique = Highlight(RuleKind::UniqueOrDuplicate);
        unique.duplicates = false;
        QTest::newRow("unique") << unique << ConditionalType::UniqueValues;
        RuleFields formula = Highlight(RuleKind::Formula);
        // The mixed reference keeps its "$" on the column only.
        formula.formula = QStringLiteral("=$A1>5");
        QTest::newRow("formula") << formula << ConditionalType::Expression;
    }

    // Three checks on each row: the rule's type, turning the rule back into equal fields, and a
    // dialog opened on the fields handing back the same rule.
    void fieldsRoundTrip()
    {
        QFETCH(RuleFields, fields);
        QFETCH(ConditionalType, type);
        const ConditionalRule rule = RuleOfFields(fields);
        QCOMPARE(rule.type, type);
        QCOMPARE(FieldsOfRule(rule), fields);
        // The lambda is the dialog's colour picker and returns an invalid colour.
        const TConditionalRuleFrm dialog(fields, true, [](const QColor&) { return QColor(); });
        // The rules are compared rather than the fields, so the dialog may normalise its fields as
        // long as they make the same rule.
        QCOMPARE(RuleOfFields(dialog.fields()), rule);
    }

    // What the fields give the file: values typed as text become the formulas the rules
    // compare with, the formula of a stop loses its "=".
    void fieldsMakeFormulas()
    {
        // A plain number is kept as is, while "=$A$1" loses its "=" and becomes a reference
        // formula.
        QCOMPARE(RuleOfFields(Comparison("between", "1", "=$A$1")).formulas, (std::vector<QString>{"1", "$A$1"}));
        // Text becomes a string literal: `say "hi"` turns into `"say ""hi"""`, with the outer
        // quotes added and the inner ones doubled.
        QCOMPARE(RuleOfFields(Comparison("equal", "say \"hi\"")).formulas, (std::vector<QString>{"\"say \"\"hi\"\"\""}));
        // greaterThan takes one value, so the second field is dropped and only one formula
        // remains.
        QCOMPARE(RuleOfFields(Comparison("greaterThan", "5", "ignored")).formulas, (std::vector<QString>{"5"}));
        // "= B1 " is trimmed and loses its "=", so the stop's formula is exactly "B1".
        const ConditionalRule scale = RuleOfFields(ByValues(ValueStyle::TwoColorScale, {{Kind::Formula, "= B1 ", kRed}, {Kind::Highest, {}, kGreen}}));
        QCOMPARE(scale.stops.front().kind, ScaleStop::Kind::Formula);
        QCOMPARE(scale.stops.front().formula, QStringLiteral("B1"));
    }

    void badFields_data()
    {
        QTest::addColumn<RuleFields>("fields");
        QTest::addColumn<QString>("error");
        // A value of only whitespace counts as no value.
        QTest::newRow("no value") << Comparison("equal", " ") << "Enter a value to compare with.";
        QTest::newRow("between without a second") << Comparison("between", "1") << "Enter the second value.";
        QTest::newRow("unknown operator") << Comparison("like", "1") << "Choose how to compare the cell value.";
        QTest::newRow("no text") << TextMatch(ConditionalType::BeginsWith, {}) << "Enter the text to look for.";
        // The message names the stop by its place; the first of two stops is the minimum.
        QTest::newRow("stop no number") << ByValues(ValueStyle::TwoColorScale, {{Kind::Number, "five", kRed}, {Kind::Highest, {}, kGreen}})
                                        << "The minimum must be a number.";
        // 150 fails the 0 to 100 range of a percent threshold, and the message names the second
        // stop as the maximum.
        QTest::newRow("percent above 100") << ByValues(ValueStyle::TwoColorScale, {{Kind::Lowest, {}, kRed}, {Kind::Percent, "150", kGreen}})
                                           << "The maximum must be a percent from 0 to 100.";
        // "=" alone leaves an empty formula once the sign is removed.
        QTest::newRow("formula stop empty") << ByValues(ValueStyle::DataBar, {{Kind::Formula, "=", {}}, {Kind::Highest, {}, {}}})
                                            << "Enter a formula for the minimum.";
        // A three-colour scale given only two stops is rejected, even though each stop is valid.
        QTest::newRow("too few stops") << ByValues(ValueStyle::ThreeColorScale, {{Kind::Lowest, {}, kRed}, {Kind::Highest, {}, kGreen}})
                                       << "The style needs 3 thresholds.";
        // A colour scale needs a colour on every stop; here the maximum has none.
        QTest::newRow("scale without colour") << ByValues(ValueStyle::TwoColorScale, {{Kind::Lowest, {}, kRed}, {Kind::Highest, {}, {}}})
                                              << "Choose the colour of the maximum.";
        // With percent set, a rank of 101 is outside the allowed range of 1 to 100.
        RuleFields rank = Highlight(RuleKind::TopBottom);
        rank.rank = 101;
        rank.percent = true;
        QTest::newRow("percent rank above 100") << rank << "The rank must be from 1 to 100.";
        RuleFields formula = Highlight(RuleKind::Formula);
        // Spaces around "=" are stripped too, so this formula is empty.
        formula.formula = QStringLiteral(" = ");
        QTest::newRow("empty formula") << formula << "Enter a formula.";
    }

    // RuleOfFields must throw SpreadsheetError, and its message is compared word for word with the
    // row's text.
    void badFields()
    {
        QFETCH(RuleFields, fields);
        QFETCH(QString, error);
        try {
            RuleOfFields(fields);
            // Reached only when RuleOfFields returns instead of throwing.
            QFAIL("no error");
        } catch (const SpreadsheetError& raised) {
            QCOMPARE(raised.message(), error);
        }
    }

    // A rule of a type the model only keeps cannot be edited; the dialog's OK keeps it open
    // with the error while its fields make no rule.
    void uneditable()
    {
        // The model keeps a rule of type Other together with the file's own type name, but
        // FieldsOfRule refuses to turn it into fields.
        ConditionalRule other;
        other.type = ConditionalType::Other;
        other.fileType = QStringLiteral("timePeriod");
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, FieldsOfRule(other));
        // A between comparison without a second value is the invalid state that OK has to catch.
        TConditionalRuleFrm dialog(Comparison("between", "1"), false, [](const QColor&) { return QColor(); });
        dialog.accept();
        // accept() found no rule, so the dialog never set an Accepted result and stays open.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Error"))->text(), QStringLiteral("Enter the second value."));
    }

    // ---- What the new kinds of rule give ----

    void evaluation_data()
    {
        QTest::addColumn<RuleFields>("fields");
        // One bool per cell A1..A6, true where the rule gives the cell its format.
        QTest::addColumn<QList<bool>>("highlighted");   // A1..A6
        // A1..A6: "apple", "Banana", (empty), #DIV/0!, "APPLE", 7
        QTest::newRow("containing") << TextMatch(ConditionalType::ContainsText, "AN") << QList<bool>{false, true, false, false, false, false};
        // Matching ignores case: "Banana" contains "an", so it is the only cell left out. The
        // blank, the error and the number all count as not containing the text.
        QTest::newRow("not containing") << TextMatch(ConditionalType::NotContainsText, "an") << QList<bool>{true, false, true, true, true, true};
        // "ap" matches both "apple" and "APPLE", so the prefix test ignores case.
        QTest::newRow("beginning with") << TextMatch(ConditionalType::BeginsWith, "ap") << QList<bool>{true, false, false, false, true, false};
        QTest::newRow("ending with") << TextMatch(ConditionalType::EndsWith, "NA") << QList<bool>{false, true, false, false, false, false};
        QTest::newRow("blanks") << Contains(ContainKind::Blanks) << QList<bool>{false, false, true, false, false, false};
        // The error in A4 and the number in A6 count as non-blank; only A3 is blank.
        QTest::newRow("no blanks") << Contains(ContainKind::NoBlanks) << QList<bool>{true, true, false, true, true, true};
        QTest::newRow("errors") << Contains(ContainKind::Errors) << QList<bool>{false, false, false, true, false, false};
        // The blank A3 counts as having no error.
        QTest::newRow("no errors") << Contains(ContainKind::NoErrors) << QList<bool>{true, true, true, false, true, true};
        // "apple" and "APPLE" count as the same value, so both are marked as duplicates.
        QTest::newRow("duplicates without case") << Highlight(RuleKind::UniqueOrDuplicate) << QList<bool>{true, false, false, false, true, false};
        // Unique marks Banana, the error and 7. The blank A3 is left out even though it occurs
        // only once.
        RuleFields unique = Highlight(RuleKind::UniqueOrDuplicate);
        unique.duplicates = false;
        QTest::newRow("unique, not blanks") << unique << QList<bool>{false, true, false, true, false, true};
        // A1 is written for the range's top-left cell and shifts with each row. At A5 the formula
        // compares "APPLE" with "apple" and comes out true, so the comparison ignores case.
        RuleFields relative = Highlight(RuleKind::Formula);
        relative.formula = QStringLiteral("=A1=\"apple\"");
        QTest::newRow("formula relative to the cell") << relative << QList<bool>{true, false, false, false, true, false};
        // $A$6 stays on A6 for every row. A6 is 7, which is greater than 5, so all six cells are
        // marked. The formula also works without a leading "=".
        RuleFields absolute = Highlight(RuleKind::Formula);
        absolute.formula = QStringLiteral("$A$6>5");
        QTest::newRow("formula of a fixed cell") << absolute << QList<bool>{true, true, true, true, true, true};
        RuleFields constant = Highlight(RuleKind::Formula);
        constant.formula = QStringLiteral("=FALSE");
        QTest::newRow("formula false") << constant << QList<bool>{false, false, false, false, false, false};
    }

    // A3 is left unset so it stays blank. The other cells follow the layout noted in the data.
    void evaluation()
    {
        QFETCH(RuleFields, fields);
        QFETCH(QList<bool>, highlighted);
        Workbook book;
        book.setCell(0, 0, 0, CellValue::fromText(QStringLiteral("apple")));
        book.setCell(0, 1, 0, CellValue::fromText(QStringLiteral("Banana")));
        book.setCell(0, 3, 0, CellValue::fromError(CellError::Div0));
        book.setCell(0, 4, 0, CellValue::fromText(QStringLiteral("APPLE")));
        book.setCell(0, 5, 0, CellValue::fromNumber(7));
        // The range A1:A6 shows CellRange's order: {top row, left column, bottom row, right
        // column}.
        book.setConditionalFormats(0, {{{CellRange{0, 0, 5, 0}}, RuleOfFields(fields)}}, QStringLiteral("Rule"));
        // A failure names the cell by its 1-based row.
        for (int row = 0; row < highlighted.size(); ++row)
            QVERIFY2(EvaluateConditionalFormats(book, 0, row, 0).format.has_value() == highlighted[row], qPrintable(QString::number(row + 1)));
    }

    // A stop of a formula takes the number of its cell, and follows it.
    void formulaStops()
    {
        // A1..A10 hold 1..10, and B1 holds 5, which sets the scale's maximum.
        Workbook book;
        FillNumbers(book);
        book.setCell(0, 0, 1, CellValue::fromNumber(5));
        const RuleFields fields = ByValues(ValueStyle::TwoColorScale, {{Kind::Lowest, {}, kRed}, {Kind::Formula, "=B1", kGreen}});
        book.setConditionalFormats(0, {{{CellRange{0, 0, 9, 0}}, RuleOfFields(fields)}}, QStringLiteral("Scale"));
        // A1 holds 1, the lowest value, so it gets the minimum's red.
        QCOMPARE(EvaluateConditionalFormats(book, 0, 0, 0).scaleColor, kRed);
        // A6 holds 6, which is above the maximum of 5 from B1, so it gets the full maximum green.
        QCOMPARE(EvaluateConditionalFormats(book, 0, 5, 0).scaleColor, kGreen);
        // With B1 at 10, A6's 6 falls between the stops and no longer gets the maximum's colour.
        book.setCell(0, 0, 1, CellValue::fromNumber(10));
        QVERIFY(EvaluateConditionalFormats(book, 0, 5, 0).scaleColor != kGreen);
    }

    // ---- The list of rules ----

    // The selection's rules, or all; moving passes over the rules not shown; a bad range
    // changes nothing.
    void ruleList()
    {
        // The rules sit on A1:A10, F1:F10 and A5:D5. The selection A3:A6 meets only the first and
        // third, so the rule on F1:F10 is hidden.
        const ConditionalRule top = TopBottomGalleryRule(0), bar = DataBarGalleryRule(0), scale = ColorScaleGalleryRule(0);
        RuleList list({{{CellRange{0, 0, 9, 0}}, top}, {{CellRange{0, 5, 9, 5}}, bar}, {{CellRange{4, 0, 4, 3}}, scale}},
                      CellRange{2, 0, 5, 0});
        QCOMPARE(list.shown(), (std::vector<int>{0, 2}));
        // Moving index 2 up passes the hidden rule at index 1 and swaps it with shown index 0. The
        // result is [scale, bar, top], and the new index 0 is returned.
        QCOMPARE(list.move(2, -1), 0);
        QCOMPARE(list.formats()[0].rule, scale);
        QCOMPARE(list.formats()[1].rule, bar);
        QCOMPARE(list.move(0, -1), 0);   // the first stays
        // With the whole sheet shown, all three rules are listed.
        list.showWholeSheet(true);
        QCOMPARE(list.shown(), (std::vector<int>{0, 1, 2}));
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, list.setRanges(1, QStringLiteral("F1:F10 nowhere")));
        QCOMPARE(list.formats()[1].ranges, (std::vector<CellRange>{{0, 5, 9, 5}}));
        // Lowercase letters, "$", commas and spaces are all accepted. "$b$2:C3" becomes {1,1,2,2}
        // and "E5" becomes the single cell {4,4,4,4}.
        list.setRanges(1, QStringLiteral(" $b$2:C3, E5 "));
        QCOMPARE(list.formats()[1].ranges, (std::vector<CellRange>{{1, 1, 2, 2}, {4, 4, 4, 4}}));
        // Written back in upper case without "$", separated by single spaces.
        QCOMPARE(RangesText(list.formats()[1].ranges), QStringLiteral("B2:C3 E5"));
        // A new rule goes first and returns index 0. Its range is the selection A3:A6.
        QCOMPARE(list.add(bar), 0);
        QCOMPARE(list.formats()[0].ranges, (std::vector<CellRange>{{2, 0, 5, 0}}));
        // The four rules after the add drop to three.
        list.remove(0);
        QCOMPARE(list.formats().size(), std::size_t(3));
    }

    // ---- Through the window ----

    // New Rule and each gallery's More Rules start the dialog on their kind of rule; the
    // rule made is added to the selection as one step.
    void newRules_data()
    {
        // Each row gives a ribbon command and the rule type its dialog must start on.
        QTest::addColumn<QString>("command");
        QTest::addColumn<ConditionalType>("startType");
        QTest::newRow("new rule") << "NewRule" << ConditionalType::ColorScale;
        QTest::newRow("top/bottom") << "TopBottomMoreRules" << ConditionalType::TopBottom;
        QTest::newRow("data bars") << "DataBarsMoreRules" << ConditionalType::DataBar;
        QTest::newRow("color scales") << "ColorScalesMoreRules" << ConditionalType::ColorScale;
        QTest::newRow("icon sets") << "IconSetsMoreRules" << ConditionalType::IconSet;
    }

    // Stands in for the dialog through askForConditionalRule and checks the start rule, the single
    // undo step, where the rule lands, and that undo and cancel work.
    void newRules()
    {
        QFETCH(QString, command);
        QFETCH(ConditionalType, startType);
        TExcelFrm window(m_boxes);
        Workbook& book = window.sheet()->workbook();
        FillNumbers(book);
        window.sheet()->grid()->selectRange({0, 0, 9, 0}, 0, 0);
        // Records the rule the dialog was started with.
        std::optional<ConditionalRule> started;
        const ConditionalRule made = RuleOfFields(TextMatch(ConditionalType::EndsWith, "0"));
        // Hands back the made rule only for a new rule, never for an edit. A call to edit would
        // add nothing and fail the checks below.
        window.askForConditionalRule = [&](const ConditionalRule& start, bool editing) {
            started = start;
            return editing ? std::nullopt : std::optional(made);
        };
        // The stack index before the command, so the test can count the steps it adds.
        const int steps = book.undoStack()->index();
        window.ribbon()->action(command.toLatin1())->trigger();
        QVERIFY(started);
        QCOMPARE(started->type, startType);
        QCOMPARE(book.undoStack()->index(), steps + 1);
        // The new rule's only range is the selected A1:A10.
        QCOMPARE(book.sheet(0).conditionalFormats(), (std::vector<ConditionalFormat>{{{CellRange{0, 0, 9, 0}}, made}}));
        QVERIFY(EvaluateConditionalFormats(book, 0, 9, 0).format);   // "10"
        book.undoStack()->undo();
        QVERIFY(book.sheet(0).conditionalFormats().empty());
        // Cancelled: nothing changes.
        window.askForConditionalRule = [](const ConditionalRule&, bool) { return std::nullopt; };
        window.ribbon()->action(command.toLatin1())->trigger();
        QCOMPARE(book.undoStack()->index(), steps);
    }

    // New rules of every kind on the file: our reader reads each back as it was made, and
    // LibreOffice reads each one's condition.
    void newRulesSaved()
    {
        // Adds thirteen rules through New Rule, saves, then checks them through both our reader
        // and LibreOffice.
        TExcelFrm window(m_boxes);
        Workbook& book = window.sheet()->workbook();
        FillNumbers(book);
        window.sheet()->grid()->selectRange({0, 0, 9, 0}, 0, 0);
        // A three-icon set goes with three thresholds, one of them a formula.
        RuleFields icons = ByValues(ValueStyle::IconSet, {{Kind::Percent, "0", {}}, {Kind::Number, "3", {}}, {Kind::Formula, "=$B$1", {}}});
        icons.iconSet = QStringLiteral("3Flags");
        RuleFields formula = Highlight(RuleKind::Formula);
        formula.formula = QStringLiteral("=MOD(A1,2)=0");
        RuleFields unique = Highlight(RuleKind::UniqueOrDuplicate);
        unique.duplicates = false;
        const std::vector<RuleFields> made = {
            TextMatch(ConditionalType::ContainsText, "1"), TextMatch(ConditionalType::NotContainsText, "<&>"),
            TextMatch(ConditionalType::BeginsWith, "1"),   TextMatch(ConditionalType::EndsWith, "0"),
            Contains(ContainKind::Blanks),                 Contains(ContainKind::NoBlanks),
            Contains(ContainKind::Errors),                 Contains(ContainKind::NoErrors),
            Highlight(RuleKind::UniqueOrDuplicate),        unique,
            formula,                                       icons,
            Comparison("notBetween", "2", "=$B$2")};
        // The hook is replaced before each trigger, so each trigger adds the rule of the current
        // fields.
        for (const RuleFields& fields : made) {
            window.askForConditionalRule = [&](const ConditionalRule&, bool) { return std::optional(RuleOfFields(fields)); };
            window.ribbon()->action("NewRule")->trigger();
        }
        const std::vector<ConditionalFormat> applied = book.sheet(0).conditionalFormats();
        // Each trigger adds a format instead of replacing the last, so there is one format per
        // rule made.
        QCOMPARE(applied.size(), made.size());
        const QString path = m_dir.filePath(QStringLiteral("NewRules.xlsx"));

        // SaveAs returns the workbook read back from the saved file.
        const std::unique_ptr<Workbook> saved = SaveAs(window, path);
        std::vector<ConditionalFormat> read = saved->sheet(0).conditionalFormats();
        QCOMPARE(read.size(), applied.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            // fileFormat is copied over before comparing, so every other member of each read
            // format must equal the one applied.
            read[i].rule.fileFormat = applied[i].rule.fileFormat;
            QCOMPARE(read[i], applied[i]);
        }

        const QString text = libreOfficeText(path);
        // The conditions appear in the ODF text XML-escaped, so the quotes and "<&>" are written
        // as entities. Only the opening of formula-is and the first bound of not-between are
        // checked.
        for (const char* condition : {"contains-text(&quot;1&quot;)", "not-contains-text(&quot;&lt;&amp;&gt;&quot;)",
                                      "begins-with(&quot;1&quot;)", "ends-with(&quot;0&quot;)", "calcext:value=\"is-error\"",
                                      "calcext:value=\"is-no-error\"", "calcext:value=\"duplicate\"",
                                      "calcext:value=\"unique\"", "formula-is(", "not-between(2,", "calcext:icon-set-type=\"3Flags\""})
            QVERIFY2(text.contains(QLatin1String(condition)), condition);
        // Expects an entry of type formula, as the icon set's =$B$1 threshold should give.
        QVERIFY(text.contains(QStringLiteral("calcext:type=\"formula\"")));
    }

    // Managing: a reorder, a delete and a change of cells are one step on OK, which undo
    // takes back; cancel changes nothing. LibreOffice reads the rules' new cells.
    void manageRules()
    {
        // Stands in for the manage dialog with manageConditionalRules. A cancel adds no step; one
        // edit session adds one step, which undo takes back.
        TExcelFrm window(m_boxes);
        Workbook& book = window.sheet()->workbook();
        FillNumbers(book);
        // Top/bottom and data bar on A1:A10, icon set on A1:A5. The selection A1:A10 shows all
        // three.
        const std::vector<ConditionalFormat> before = {{{CellRange{0, 0, 9, 0}}, TopBottomGalleryRule(0)},
                                                       {{CellRange{0, 0, 9, 0}}, DataBarGalleryRule(1)},
                                                       {{CellRange{0, 0, 4, 0}}, IconSetGalleryRule(0)}};
        book.setConditionalFormats(0, before, QStringLiteral("Rules"));
        window.sheet()->grid()->selectRange({0, 0, 9, 0}, 0, 0);
        const int steps = book.undoStack()->index();

        // Returning no list stands for Cancel, so the undo index must not move.
        window.manageConditionalRules = [](const std::vector<ConditionalFormat>&, const CellRange&) { return std::nullopt; };
        window.ribbon()->action("ManageRules")->trigger();
        QCOMPARE(book.undoStack()->index(), steps);

        std::optional<CellRange> shownFor;
        // Edits the list it is given through RuleList, the way the dialog would.
        window.manageConditionalRules = [&](const std::vector<ConditionalFormat>& formats, const CellRange& selection) {
            shownFor = selection;
            RuleList list(formats, selection);
            // [top, bar, icons] becomes [top, icons, bar] and the move returns 1. Moving index 1
            // up again gives [icons, top, bar].
            list.move(list.move(2, -1), -1);   // the icons first
            list.remove(2);                    // the data bar
            // C2:C11 becomes {1,2,10,2} on the top/bottom rule, now at index 1.
            list.setRanges(1, QStringLiteral("C2:C11"));
            return std::optional(list.formats());
        };
        window.ribbon()->action("ManageRules")->trigger();
        // The hook was given the window's selection.
        QCOMPARE(*shownFor, (CellRange{0, 0, 9, 0}));
        const std::vector<ConditionalFormat> after = {{{CellRange{0, 0, 4, 0}}, IconSetGalleryRule(0)},
                                                      {{CellRange{1, 2, 10, 2}}, TopBottomGalleryRule(0)}};
        QCOMPARE(book.sheet(0).conditionalFormats(), after);
        QCOMPARE(book.undoStack()->index(), steps + 1);

        const QString path = m_dir.filePath(QStringLiteral("Managed.xlsx"));
        const std::unique_ptr<Workbook> saved = SaveAs(window, path);
        QCOMPARE(saved->sheet(0).conditionalFormats().size(), after.size());
        // The reader gets back the new range of the moved rule.
        QCOMPARE(saved->sheet(0).conditionalFormats()[1].ranges, after[1].ranges);
        const QString text = libreOfficeText(path);
        // LibreOffice writes each target range with its sheet name on both corners.
        QVERIFY(text.contains(QStringLiteral("calcext:target-range-address=\"Sheet1.C2:Sheet1.C11\"")));
        QVERIFY(text.contains(QStringLiteral("calcext:target-range-address=\"Sheet1.A1:Sheet1.A5\"")));
        // The deleted data bar must not reach the file.
        QVERIFY(!text.contains(QStringLiteral("<calcext:data-bar")));

        // One undo brings back all three rules in their old order with their old ranges.
        book.undoStack()->undo();
        QCOMPARE(book.sheet(0).conditionalFormats(), before);
    }

    // The manage dialog edits through the rule dialog and lists what it makes.
    void manageDialogEdits()
    {
        // One rule on A1:A10. The selection A1 meets it, so the list shows it.
        const std::vector<ConditionalFormat> formats = {{{CellRange{0, 0, 9, 0}}, TopBottomGalleryRule(0)}};
        const ConditionalRule edited = RuleOfFields(TextMatch(ConditionalType::BeginsWith, "x"));
        // The edit hook returns the new rule only when called to edit the listed rule. A call for
        // a new rule, or for another rule, gives nothing and leaves the list unchanged.
        TConditionalRulesFrm dialog(RuleList(formats, {0, 0, 0, 0}), [&](const ConditionalRule& start, bool editing) {
            return editing && start == formats[0].rule ? std::optional(edited) : std::nullopt;
        });
        // Column 0 of the tree holds the rule's description and column 2 its ranges as text.
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("Rules"));
        QCOMPARE(list->topLevelItemCount(), 1);
        // A double-click opens the rule dialog on the item, through the hook above.
        emit list->itemDoubleClicked(list->topLevelItem(0), 0);
        QCOMPARE(dialog.rules().formats().front().rule, edited);
        QCOMPARE(list->topLevelItem(0)->text(0), DescribeRule(edited));
        // A bad range is told of, and the list keeps the rule's cells.
        list->topLevelItem(0)->setText(2, QStringLiteral("A1:"));
        // Typing "A1:" into the ranges column makes the Error label name the text that failed.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Error"))->text(), QStringLiteral("\"A1:\" is not a range of cells such as A1:B5."));
        // The bad text is replaced with the rule's ranges as they were.
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("A1:A10"));
        QCOMPARE(dialog.rules().formats(), (std::vector<ConditionalFormat>{{{CellRange{0, 0, 9, 0}}, edited}}));
    }

    // ---- More Borders ----

    void borderChoices_data()
    {
        // Each row gives a border choice that must survive being applied and read back.
        QTest::addColumn<BorderChoice>("choice");
        // WithPreset takes a line of double red style and sets the outline edges on it.
        BorderChoice outline = WithPreset({{QStringLiteral("double"), QColor(Qt::red)}}, BorderPreset::Outline);
        QTest::newRow("outline") << outline;
        // The Inside preset adds the inside edges to the outline already set.
        QTest::newRow("outline and inside") << WithPreset(outline, BorderPreset::Inside);
        // A dashDot line with no colour, with edges set one by one instead of through a preset.
        BorderChoice some{{QStringLiteral("dashDot"), {}}};
        some.bottom = some.insideVertical = some.diagonalDown = some.diagonalUp = true;
        QTest::newRow("bottom, inside vertical, diagonals") << some;
        // The None preset applied to the outline choice.
        QTest::newRow("none") << WithPreset(outline, BorderPreset::None);
    }

    // The borders a choice gives the selection are the choice the dialog starts from next.
    void borderChoices()
    {
        // Applies the choice to a range, reads it back as a choice, and checks the middle cell's
        // edges.
        QFETCH(BorderChoice, choice);
        Workbook book;
        // B2:D4 is three by three, so C3 touches no outside edge.
        const CellRange range{1, 1, 3, 3};
        book.changeFormat(0, range, QStringLiteral("Borders"), [&](FormatParts& parts, const RangeEdges& edges) {
            // The callback runs with each cell's format parts and its edges in the range, so one
            // choice gives each cell its own outer or inner lines.
            ApplyBorderChoice(choice, parts.border, edges);
        });
        BorderChoice read = ChoiceOfBorders(book, 0, range);
        // Only the none row is left unchanged by applying None again.
        if (choice == WithPreset(choice, BorderPreset::None))
            read.line = choice.line;   // no line to read the line from
        QCOMPARE(read, choice);
        // The middle cell has only the inside edges.
        const Border middle = book.formatParts(0, 2, 2).border;
        QCOMPARE(middle.top.style.isEmpty(), !choice.insideHorizontal);
        QCOMPARE(middle.left.style.isEmpty(), !choice.insideVertical);
    }

    // More Borders applies the dialog's choice as one step; saved, our reader and
    // LibreOffice read the lines.
    void moreBorders()
    {
        // Stands in for the More Borders dialog through askForBorders, then checks the cells, the
        // saved file and undo.
        TExcelFrm window(m_boxes);
        Workbook& book = window.sheet()->workbook();
        // Selects B2:C3, {1,1,2,2}.
        window.sheet()->grid()->selectRange({1, 1, 2, 2}, 1, 1);
        std::optional<BorderChoice> started;
        window.askForBorders = [&](const BorderChoice& start) {
            started = start;
            // A double line in dark red on the outline, plus inside horizontal and the down
            // diagonal.
            BorderChoice choice = WithPreset({{QStringLiteral("double"), QColor(0xC0, 0x00, 0x00)}}, BorderPreset::Outline);
            choice.insideHorizontal = true;
            choice.diagonalDown = true;
            return std::optional(choice);
        };
        const int steps = book.undoStack()->index();
        window.ribbon()->action("MoreBorders")->trigger();
        // With no borders on the selection yet, the dialog starts from a default BorderChoice.
        QCOMPARE(*started, BorderChoice{});
        QCOMPARE(book.undoStack()->index(), steps + 1);
        const BorderLine doubleRed{QStringLiteral("double"), QColor(0xC0, 0x00, 0x00)};
        // B2, at {1,1}, is the selection's top-left cell.
        const Border topLeft = book.formatParts(0, 1, 1).border;
        QCOMPARE(topLeft.top, doubleRed);
        QCOMPARE(topLeft.bottom, doubleRed);   // inside horizontal
        // The right edge of B2 is inside vertical, which wasn't chosen.
        QVERIFY(topLeft.right.style.isEmpty());
        QVERIFY(topLeft.diagonalDown && !topLeft.diagonalUp);

        const QString path = m_dir.filePath(QStringLiteral("Borders.xlsx"));
        const std::unique_ptr<Workbook> saved = SaveAs(window, path);
        // Reading the file back must give each of the four cells the same border.
        for (int row = 1; row <= 2; ++row) {
            for (int column = 1; column <= 2; ++column)
                QCOMPARE(saved->formatParts(0, row, column).border, book.formatParts(0, row, column).border);
        }
        // Maps cell names to their style's attributes as LibreOffice read them.
        auto cells = CellStylesFromLibreOffice(path, m_dir.filePath(QStringLiteral("lo-borders")), m_dir.filePath(QStringLiteral("profile")));
        // On failure the message prints the attribute as found.
        QVERIFY2(cells["B2"]["fo:border-top"].contains(u"double"), qPrintable(cells["B2"]["fo:border-top"]));
        // The colour appears in lowercase hex.
        QVERIFY(cells["B2"]["fo:border-top"].contains(u"#c00000"));
        // C3's right edge is part of the outline.
        QVERIFY(cells["C3"]["fo:border-right"].contains(u"double"));
        QVERIFY(!cells["B2"]["fo:border-right"].contains(u"double"));
        // The down diagonal runs from top left to bottom right, which is ODF's diagonal-tl-br.
        QVERIFY(cells["B2"]["style:diagonal-tl-br"].contains(u"double"));

        // One undo brings B2 back to an empty Border.
        book.undoStack()->undo();
        QCOMPARE(book.formatParts(0, 1, 1).border, Border{});
    }
};

// Generates main() for this test class. The .moc include that follows is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestExcelFrmRules)
#include "tst_excelfrm_rules.moc"
