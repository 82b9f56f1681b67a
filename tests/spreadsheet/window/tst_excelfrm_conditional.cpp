// Conditional formatting in the spreadsheet window: the ribbon's galleries and clearing,
// undo, saving read back by our reader and by LibreOffice, what the rules compute, and
// the cells painted with them.

#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/formula/ConditionalEvaluation.h"
#include "spreadsheet/model/ConditionalFormat.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/CellPainting.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using namespace spreadsheet;

class TestExcelFrmConditional : public QObject {
    Q_OBJECT

    // Column A holds 1..10.
    static void FillNumbers(Workbook& book)
    {
        for (int row = 0; row < 10; ++row)
            book.setCell(0, row, 0, CellValue::fromNumber(row + 1));
    }

    QTemporaryDir m_dir;
    RecordingMessageBoxes m_boxes;

private slots:
    // ---- What the rules give ----

    void evaluation_data()
    {
        QTest::addColumn<ConditionalRule>("rule");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<double>("bar");
        QTest::addColumn<int>("icon");
        // Top 3 of 1..10 are 8, 9, 10; 10 % is one item; the average is 5.5.
        ConditionalRule top3 = TopBottomGalleryRule(0);
        top3.rank = 3;
        QTest::newRow("top 3 takes the third highest") << top3 << 7 << true << -1.0 << -1;
        QTest::newRow("top 3 leaves the fourth") << top3 << 6 << false << -1.0 << -1;
        QTest::newRow("bottom 10% is the lowest") << TopBottomGalleryRule(3) << 0 << true << -1.0 << -1;
        QTest::newRow("bottom 10% leaves the second") << TopBottomGalleryRule(3) << 1 << false << -1.0 << -1;
        QTest::newRow("above average") << TopBottomGalleryRule(4) << 5 << true << -1.0 << -1;
        QTest::newRow("not above average") << TopBottomGalleryRule(4) << 4 << false << -1.0 << -1;
        QTest::newRow("below average") << TopBottomGalleryRule(5) << 4 << true << -1.0 << -1;
        ConditionalRule between;
        between.op = QStringLiteral("between");
        between.formulas = {QStringLiteral("7"), QStringLiteral("3")};
        between.format = DefaultHighlight();
        QTest::newRow("between bounds in either order") << between << 2 << true << -1.0 << -1;
        QTest::newRow("outside between") << between << 7 << false << -1.0 << -1;
        QTest::newRow("bar of the lowest") << DataBarGalleryRule(0) << 0 << false << 0.1 << -1;
        QTest::newRow("bar of the highest") << DataBarGalleryRule(0) << 9 << false << 0.9 << -1;
        // 3 arrows: 33 % and 67 % of the way from 1 to 10 are 3.97 and 7.03.
        QTest::newRow("icon below a third") << IconSetGalleryRule(0) << 2 << false << -1.0 << 0;
        QTest::newRow("icon in the middle") << IconSetGalleryRule(0) << 6 << false << -1.0 << 1;
        QTest::newRow("icon of the top third") << IconSetGalleryRule(0) << 7 << false << -1.0 << 2;
        QTest::newRow("5 quarters") << IconSetGalleryRule(16) << 9 << false << -1.0 << 4;
    }

    void evaluation()
    {
        QFETCH(ConditionalRule, rule);
        QFETCH(int, row);
        QFETCH(bool, highlighted);
        QFETCH(double, bar);
        QFETCH(int, icon);
        Workbook book;
        FillNumbers(book);
        book.setConditionalFormats(0, {{{CellRange{0, 0, 9, 0}}, rule}}, QStringLiteral("Rule"));
        const ConditionalLook look = EvaluateConditionalFormats(book, 0, row, 0);
        QCOMPARE(look.format.has_value(), highlighted);
        QCOMPARE(look.bar, bar);
        QCOMPARE(look.icon, icon);
    }

    // A 3-colour scale gives the lowest, the median and the highest their colours, and
    // follows an edit of the range's cells.
    void colorScaleFollowsEdits()
    {
        Workbook book;
        FillNumbers(book);
        book.setConditionalFormats(0, {{{CellRange{0, 0, 9, 0}}, ColorScaleGalleryRule(0)}}, QStringLiteral("Scale"));
        QCOMPARE(EvaluateConditionalFormats(book, 0, 0, 0).scaleColor, QColor(0xF8, 0x69, 0x6B));
        QCOMPARE(EvaluateConditionalFormats(book, 0, 9, 0).scaleColor, QColor(0x63, 0xBE, 0x7B));
        book.setCell(0, 9, 0, CellValue::fromNumber(-5));
        QCOMPARE(EvaluateConditionalFormats(book, 0, 9, 0).scaleColor, QColor(0xF8, 0x69, 0x6B));
    }

    // Clearing part of a range keeps the rest of it; inserting rows moves the ranges.
    void rangesAreCutAndMoved()
    {
        Workbook book;
        book.setConditionalFormats(0, {{{CellRange{0, 0, 9, 2}}, DataBarGalleryRule(0)}}, QStringLiteral("Bar"));
        const std::vector<ConditionalFormat> cleared = WithoutRulesIn(book.sheet(0).conditionalFormats(), {2, 1, 3, 1});
        const std::vector<CellRange> expected{{0, 0, 1, 2}, {4, 0, 9, 2}, {2, 0, 3, 0}, {2, 2, 3, 2}};
        QCOMPARE(cleared.front().ranges, expected);
        book.insertOrDelete(0, RowColumnChange{true, 0, 2});
        QCOMPARE(book.sheet(0).conditionalFormats().front().ranges.front(), (CellRange{2, 0, 11, 2}));
        book.undoStack()->undo();
        QCOMPARE(book.sheet(0).conditionalFormats().front().ranges.front(), (CellRange{0, 0, 9, 2}));
    }

    // ---- The ribbon, undo and saving ----

    // Each gallery adds its rule to the selection as one step; saved, our reader and
    // LibreOffice read every rule back.
    void galleriesApplyUndoAndSave()
    {
        TExcelFrm window(m_boxes);
        Workbook& book = window.sheet()->workbook();
        FillNumbers(book);
        window.sheet()->grid()->selectRange({0, 0, 9, 0}, 0, 0);
        const int steps = book.undoStack()->count();
        Choose(window, "TopBottomRules", "Top 10 Items");
        Choose(window, "DataBars", "Green Gradient");
        Choose(window, "ColorScales", "Green - White - Red");
        Choose(window, "IconSets", "3 Arrows (Colored)");
        QCOMPARE(book.undoStack()->count(), steps + 4);
        const std::vector<ConditionalFormat> applied = book.sheet(0).conditionalFormats();
        QCOMPARE(applied.size(), std::size_t(4));
        QCOMPARE(applied.front().rule.type, ConditionalType::IconSet);   // the newest first
        book.undoStack()->undo();
        QCOMPARE(book.sheet(0).conditionalFormats().size(), std::size_t(3));
        book.undoStack()->redo();

        const QString path = m_dir.filePath(QStringLiteral("Rules.xlsx"));
        std::vector<ConditionalFormat> read = SaveAs(window, path)->sheet(0).conditionalFormats();
        QCOMPARE(read.size(), applied.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            read[i].rule.fileFormat = applied[i].rule.fileFormat;
            QCOMPARE(read[i], applied[i]);
        }

        const QString text = LibreOfficeFods(path, m_dir.filePath(QStringLiteral("lo")), m_dir.filePath(QStringLiteral("profile")));
        QVERIFY(text.contains(QStringLiteral("calcext:target-range-address=\"Sheet1.A1:Sheet1.A10\"")));
        for (const char* element : {"<calcext:condition", "<calcext:data-bar", "<calcext:color-scale", "<calcext:icon-set"})
            QVERIFY2(text.contains(QLatin1String(element)), element);
        QVERIFY(text.contains(QStringLiteral("calcext:icon-set-type=\"3Arrows\"")));
    }

    // Clearing the selection and the sheet are steps that undo brings back.
    void clearRules()
    {
        TExcelFrm window(m_boxes);
        Workbook& book = window.sheet()->workbook();
        FillNumbers(book);
        window.sheet()->grid()->selectRange({0, 0, 9, 0}, 0, 0);
        Choose(window, "DataBars", "Blue Gradient");
        window.sheet()->grid()->selectRange({0, 0, 4, 0}, 0, 0);
        window.ribbon()->action("ClearRulesSelected")->trigger();
        QCOMPARE(book.sheet(0).conditionalFormats().front().ranges, (std::vector<CellRange>{{5, 0, 9, 0}}));
        window.ribbon()->action("ClearRulesSheet")->trigger();
        QVERIFY(book.sheet(0).conditionalFormats().empty());
        book.undoStack()->undo();
        QCOMPARE(book.sheet(0).conditionalFormats().size(), std::size_t(1));
    }

    // ---- Painting ----

    void paintedCells()
    {
        Workbook book;
        FillNumbers(book);
        book.setConditionalFormats(0, {{{CellRange{0, 0, 9, 0}}, DataBarGalleryRule(6)},
                                       {{CellRange{0, 1, 9, 1}}, ColorScaleGalleryRule(7)},
                                       {{CellRange{0, 2, 9, 2}}, IconSetGalleryRule(6)}},
                                  QStringLiteral("Rules"));
        for (int row = 0; row < 10; ++row) {
            book.setCell(0, row, 1, CellValue::fromNumber(row));
            book.setCell(0, row, 2, CellValue::fromNumber(row));
        }
        CellCanvas canvas;
        canvas.font = [](int) { return QFont(); };
        const auto paint = [&](int row, int column) {
            QImage image(100, 20, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            PaintCell(painter, book, 0, row, column, image.rect(), canvas);
            return image;
        };
        // The highest number's solid bar reaches nine tenths of the way; the lowest's a tenth.
        QCOMPARE(paint(9, 0).pixelColor(80, 10), QColor(0x63, 0x8E, 0xC6));
        QCOMPARE(paint(0, 0).pixelColor(50, 10), QColor(Qt::white));
        // The highest of a red-white scale (red for the highest) is red all over.
        QCOMPARE(paint(9, 1).pixelColor(5, 3), QColor(0xF8, 0x69, 0x6B));
        // A traffic light at the left: green for the highest, red for the lowest.
        QCOMPARE(paint(9, 2).pixelColor(10, 10), QColor(0x3A, 0xA8, 0x4B));
        QCOMPARE(paint(0, 2).pixelColor(10, 10), QColor(0xE0, 0x3C, 0x31));
    }
};

QTEST_MAIN(TestExcelFrmConditional)
#include "tst_excelfrm_conditional.moc"
