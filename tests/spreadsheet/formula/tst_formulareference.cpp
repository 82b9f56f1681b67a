// The calculation against reference results: every case of formulas/cases.xlsx that our
// calculation evaluates must give the result of formulas/reference.tsv (made by LibreOffice
// and Gnumeric, see formulas/README.md); a case it does not evaluate must be marked stale
// and show no value. The count of evaluated cases per category tells how far it is.
#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

using namespace spreadsheet;

namespace {

const QString kFolder = QStringLiteral(FORMULA_REFERENCE);
// The columns of the sheet "Cases" the test reads: the case's id and its formula.
constexpr int kIdColumn = 0;
constexpr int kFormulaColumn = 3;

// Cases our calculation evaluates and gets wrong today, with why. A case that comes right
// fails the test until it is taken out of here.
const std::map<QString, const char*> kKnownDifferences = {};

struct ReferenceCase {
    QString id;         // "TEXT/LEFT/2"
    QString formula;    // as the table writes it
    CellValue expected;
};

// A field of reference.tsv: "\\" and "\xNN" escapes.
QString Unescaped(const QString& field)
{
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\' || i + 1 >= field.size()) {
            text += field[i];
        } else if (field[i + 1] == u'x') {
            text += QChar(field.mid(i + 2, 2).toUShort(nullptr, 16));
            i += 3;
        } else {
            text += field[++i];
        }
    }
    return text;
}

// "number:2.5", "text:apple", "boolean:TRUE", "error:#N/A".
bool ParseTypedValue(const QString& typed, CellValue& value)
{
    const QString kind = typed.section(u':', 0, 0), text = typed.section(u':', 1);
    bool ok = true;
    if (kind == u"number") {
        value = CellValue::fromNumber(text.toDouble(&ok));
    } else if (kind == u"text") {
        value = CellValue::fromText(text);
    } else if (kind == u"boolean") {
        value = CellValue::fromBoolean(text == u"TRUE");
    } else if (kind == u"error") {
        CellError error;
        ok = ParseErrorCode(text, error);
        value = CellValue::fromError(error);
    } else {
        ok = false;
    }
    return ok;
}

// A line of reference.tsv: id, formula, LibreOffice's and Gnumeric's results, the expected
// one, which was followed.
bool ParseReferenceLine(const QString& line, ReferenceCase& entry)
{
    const QStringList fields = line.split(u'\t');
    entry = {fields.value(0), Unescaped(fields.value(1)), {}};
    return fields.size() == 6 && ParseTypedValue(Unescaped(fields[4]), entry.expected);
}

// The functions a formula calls, without the prefix newer ones are stored with.
QStringList CalledFunctions(const QString& formula)
{
    static const QRegularExpression literal(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression call(QStringLiteral("(?:_xlfn\\.)?([A-Za-z][A-Za-z0-9.]*)\\("));
    QString code = formula;
    code.replace(literal, QStringLiteral("\"\""));
    QStringList names;
    for (const QRegularExpressionMatch& match : call.globalMatch(code))
        names.append(match.captured(1).toUpper());
    return names;
}

bool SameValue(const CellValue& actual, const CellValue& expected)
{
    if (actual.type != expected.type)
        return false;
    if (actual.type == CellType::Number)
        return std::abs(actual.number - expected.number)
               <= 1e-9 * std::max(std::abs(actual.number), std::abs(expected.number));
    return actual == expected;
}

QString Shown(const CellValue& value)
{
    switch (value.type) {
    case CellType::Empty: return QStringLiteral("empty");
    case CellType::Number: return QStringLiteral("number:") + QString::number(value.number, 'g', 17);
    case CellType::Text: return QStringLiteral("text:") + value.text;
    case CellType::Boolean: return value.number != 0 ? QStringLiteral("boolean:TRUE") : QStringLiteral("boolean:FALSE");
    case CellType::Error: return QStringLiteral("error:") + ErrorCode(value.error);
    }
    return {};
}

} // namespace

class TestFormulaReference : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesReference_data();
    void matchesReference();

private:
    std::unique_ptr<Workbook> m_workbook;
    int m_casesSheet = -1;
    std::map<QString, int> m_rows;   // case id -> row of the sheet "Cases"
    std::vector<ReferenceCase> m_reference;
};

void TestFormulaReference::initTestCase()
{
    m_workbook = std::make_unique<Workbook>();
    new Calculator(m_workbook.get());   // calculates the formulas, which have no values, on load
    LoadFromFile(*m_workbook, kFolder + QStringLiteral("/cases.xlsx"));
    m_casesSheet = m_workbook->sheetIndex(QStringLiteral("Cases"));
    QVERIFY(m_casesSheet >= 0);
    const CellRange used = m_workbook->sheet(m_casesSheet).usedRange();
    for (int row = 1; row <= used.lastRow; ++row)
        m_rows[m_workbook->value(m_casesSheet, row, kIdColumn).text] = row;
    QFile reference(kFolder + QStringLiteral("/reference.tsv"));
    QVERIFY2(reference.open(QIODevice::ReadOnly), qPrintable(reference.errorString()));
    const QStringList lines = QString::fromUtf8(reference.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(1)) {   // after the header
        ReferenceCase entry;
        QVERIFY2(ParseReferenceLine(line, entry), qPrintable(line));
        m_reference.push_back(entry);
    }
    QVERIFY(!m_reference.empty());
}

void TestFormulaReference::matchesReference_data()
{
    QTest::addColumn<QString>("category");
    for (const char* category : {"FINANCIAL", "LOGICAL", "TEXT", "DATE", "LOOKUP", "MATH", "STATISTICAL",
                                 "INFORMATION", "COMPATIBILITY"})
        QTest::newRow(category) << QString::fromLatin1(category);
}

void TestFormulaReference::matchesReference()
{
    QFETCH(QString, category);
    QStringList failures;
    int cases = 0, evaluated = 0;
    for (const ReferenceCase& entry : m_reference) {
        if (entry.id.section(u'/', 0, 0) != category)
            continue;
        ++cases;
        const auto row = m_rows.find(entry.id);
        if (row == m_rows.end()) {
            failures.append(entry.id + QStringLiteral(": not in cases.xlsx"));
            continue;
        }
        const QString formula = m_workbook->formula(m_casesSheet, row->second, kFormulaColumn);
        const CellValue actual = m_workbook->value(m_casesSheet, row->second, kFormulaColumn);
        const bool stale = m_workbook->hasStaleResult(m_casesSheet, row->second, kFormulaColumn);
        const QStringList functions = CalledFunctions(formula);
        if (!std::all_of(functions.begin(), functions.end(), &Calculator::Evaluates)) {
            if (!stale || actual.type != CellType::Empty)
                failures.append(entry.id + QStringLiteral(": not evaluated, yet ")
                                + (stale ? QString() : QStringLiteral("not marked stale, "))
                                + QStringLiteral("shows ") + Shown(actual));
            continue;
        }
        ++evaluated;
        const bool known = kKnownDifferences.count(entry.id) != 0;
        const bool same = !stale && SameValue(actual, entry.expected);
        if (same == known)
            failures.append(entry.id + u' ' + entry.formula + QStringLiteral(": ")
                            + (known ? QStringLiteral("now right; take it out of the known differences")
                                     : Shown(actual) + (stale ? QStringLiteral(" (stale)") : QString())
                                           + QStringLiteral(", expected ") + Shown(entry.expected)));
    }
    qInfo("%s: %d of %d cases evaluated", qPrintable(category), evaluated, cases);
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("\n") + failures.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestFormulaReference)
#include "tst_formulareference.moc"
