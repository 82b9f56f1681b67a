// The spreadsheet window's Clipboard group: the Paste button and its menu, and cells copied
// in one window and pasted in another, saved and read back by our reader and LibreOffice.
#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QToolButton>

using spreadsheet::CellRange;
using spreadsheet::Workbook;

namespace {

// A window on a new workbook whose first sheet holds `cells` ("A1=1|B2==A1*2").
std::unique_ptr<TExcelFrm> OpenWindow(MessageBoxes& boxes, const QString& cells)
{
    // Each "|"-separated entry is split at its first "=", so "B2==A1*2" puts the input "=A1*2"
    // into B2 and "A2=3" puts "3" into A2; empty entries are skipped, and a reference that doesn't
    // parse aborts the test run.
    auto window = std::make_unique<TExcelFrm>(boxes);
    for (const QString& cell : cells.split(u'|', Qt::SkipEmptyParts)) {
        int row = 0, column = 0;
        if (!spreadsheet::ParseCellReference(cell.section(u'=', 0, 0), row, column))
            qFatal("not a cell: %s", qPrintable(cell));
        Book(*window).setCellInput(0, row, column, cell.section(u'=', 1));
    }
    window->ribbon()->selectTab(QStringLiteral("Home"));
    window->show();
    return window;
}

// Reads the raw input of a cell on the first sheet, so a formula comes back as its text rather
// than its result.
QString Input(const Workbook& workbook, const QString& cell)
{
    int row = 0, column = 0;
    spreadsheet::ParseCellReference(cell, row, column);
    return workbook.cellInput(0, row, column);
}

} // namespace

class ExcelFrmClipboardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordingMessageBoxes m_boxes;

private slots:
    void init()
    {
        // Runs before every test: forgets boxes recorded earlier and empties the clipboard, so
        // nothing copied by an earlier test can be pasted.
        m_boxes = {};
        QApplication::clipboard()->clear();
    }

    // A1 holds =A2*2, which is 6, and is bold; C1 holds "kept". Pasting A1 two columns right
    // shifts the formula to =C2*2; Paste Values writes 6 with no bold; Paste Formatting keeps C1's
    // input and takes the bold. An empty entry stands for a click on the button itself.
    void pasteButtonOffersValuesAndFormatting_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pasted");     // C1's input
        QTest::addColumn<bool>("bold");
        QTest::newRow("button") << QString() << "=C2*2" << true;
        QTest::newRow("Paste") << "Paste" << "=C2*2" << true;
        QTest::newRow("Paste Values") << "Paste Values" << "6" << false;
        QTest::newRow("Paste Formatting") << "Paste Formatting" << "kept" << true;
    }

    void pasteButtonOffersValuesAndFormatting()
    {
        QFETCH(QString, entry);
        QFETCH(QString, pasted);
        QFETCH(bool, bold);
        auto window = OpenWindow(m_boxes, "A1==A2*2|A2=3|C1=kept");
        // A click on the button pastes; its arrow drops the menu.
        auto* button = window->ribbon()->findChild<QToolButton*>(QStringLiteral("PasteButton"));
        QVERIFY(button);
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        // The range {0, 0, 0, 0} is A1 alone.
        Book(*window).changeFormat(0, {0, 0, 0, 0}, "Bold", [](spreadsheet::FormatParts& parts, const spreadsheet::RangeEdges&) {
            parts.font.bold = true;
        });
        Select(*window, "A1");
        Run(*window, "Copy");
        Select(*window, "C1");
        if (entry.isEmpty())
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 3, button->height() / 3));
        else
            Choose(*window, "Paste", entry);
        QCOMPARE(Input(Book(*window), "C1"), pasted);
        // Row 0, column 2 is C1.
        QCOMPARE(Book(*window).formatParts(0, 0, 2).font.bold, bold);
        QVERIFY(m_boxes.shown.isEmpty());
    }

    void pasteOverLockedCellsIsRefused()
    {
        auto window = OpenWindow(m_boxes, "A1=1|B1=2");
        // Protects the first sheet, so a paste over B1 is expected to be refused.
        Book(*window).protectSheet(0, {});
        Select(*window, "A1");
        Run(*window, "Copy");
        Select(*window, "B1");
        // The undo step count before the paste; an unchanged count afterwards shows the refused
        // paste recorded no step.
        const int steps = Steps(*window);
        Run(*window, "Paste");
        // QTRY_COMPARE keeps running the event loop until the box has been shown or the wait times
        // out.
        QTRY_COMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].caption, QStringLiteral("Protected cell"));
        QCOMPARE(Steps(*window), steps);
        QCOMPARE(Input(Book(*window), "B1"), QStringLiteral("2"));
    }

    void pastesIntoAnotherWindow()
    {
        // A4 sums to 1827.75. Copied to C4, two columns right, it becomes =SUM(C1:C3), which is 6
        // and shows as "6.00 EUR" in the copied number format.
        auto from = OpenWindow(m_boxes, "A1=1000|A2=800|A3=27.75|A4==SUM(A1:A3)|B4=total");
        auto to = OpenWindow(m_boxes, "C1=1|C2=2|C3=3");
        // The range {3, 0, 3, 1} is A4:B4, row 3 and columns 0 to 1, so both copied cells get the
        // bold, the yellow fill and the format.
        Book(*from).changeFormat(0, {3, 0, 3, 1}, "Look", [&](spreadsheet::FormatParts& parts, const spreadsheet::RangeEdges&) {
            parts.font.bold = true;
            parts.fill = {QStringLiteral("solid"), QColor(0xFF, 0xFF, 0), {}};
            parts.format.numberFormat = Book(*from).numberFormatId(QStringLiteral("#,##0.00 \"EUR\""));
        });
        Select(*from, "A4:B4");
        QTest::keyClick(&Grid(*from), Qt::Key_C, Qt::ControlModifier);
        Select(*to, "C4");
        QTest::keyClick(&Grid(*to), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Input(Book(*to), "C4"), QStringLiteral("=SUM(C1:C3)"));
        QCOMPARE(Book(*to).displayText(0, 3, 2), QStringLiteral("6.00 EUR"));
        QCOMPARE(Input(Book(*to), "D4"), QStringLiteral("total"));

        const QString path = m_dir.filePath(QStringLiteral("pasted.xlsx"));
        const auto saved = SaveAs(*to, path);
        QCOMPARE(saved->cellInput(0, 3, 2), QStringLiteral("=SUM(C1:C3)"));
        QCOMPARE(saved->displayText(0, 3, 2), QStringLiteral("6.00 EUR"));
        // Row 3, column 3 is D4, which holds the pasted "total".
        QVERIFY(saved->formatParts(0, 3, 3).font.bold);

        // LibreOffice reads the formula, its result in its number format, and the looks.
        const auto csv = [&](const QString& formulas) {
            const QString folder = m_dir.filePath(QStringLiteral("csv-") + formulas);
            // In these CSV filter options, `formulas` chooses whether formulas or shown results
            // are written, and the final -1 exports every sheet.
            ConvertWithLibreOffice({path}, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,") + formulas + ",false,-1",
                                   folder, m_dir.filePath(QStringLiteral("profile")));
            QFile file(folder + QStringLiteral("/pasted-Sheet1.csv"));   // each sheet a file of its own
            const std::vector<QStringList> rows = file.open(QIODevice::ReadOnly) ? ParseCsv(QString::fromUtf8(file.readAll()))
                                                                                 : std::vector<QStringList>{};
            // Index 3 is the fourth row; a missing or short file gives an empty list, so the
            // comparisons fail instead of reading past the end.
            return rows.size() > 3 ? rows[3] : QStringList();
        };
        QCOMPARE(csv(QStringLiteral("false")), (QStringList{"", "", "6.00 EUR", "total"}));
        QCOMPARE(csv(QStringLiteral("true")).value(2), QStringLiteral("=SUM(C1:C3)"));
        const auto styles = CellStylesFromLibreOffice(path, m_dir.filePath(QStringLiteral("lo")), m_dir.filePath(QStringLiteral("profile")));
        QCOMPARE(styles.at(QStringLiteral("C4")).at(QStringLiteral("fo:font-weight")), QStringLiteral("bold"));
        // The colour is lowered before comparing, so either letter case of the hex digits matches.
        QCOMPARE(styles.at(QStringLiteral("D4")).at(QStringLiteral("fo:background-color")).toLower(), QStringLiteral("#ffff00"));
    }
};

QTEST_MAIN(ExcelFrmClipboardTest)
#include "tst_excelfrm_clipboard.moc"
