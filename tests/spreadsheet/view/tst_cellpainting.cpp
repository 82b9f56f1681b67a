// Painting cells as the grid shows them and a page prints them: text reaching over empty
// neighbours, rich text, rotated, stacked and shrunk text, and border lines.
#include "spreadsheet/model/ConditionalFormat.h"
#include "spreadsheet/view/CellPainting.h"
#include "spreadsheet/view/PagePrinter.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <map>

using namespace spreadsheet;

namespace {

// A canvas on which every cell is painted in `font`.
CellCanvas InFont(const QFont& font)
{
    CellCanvas canvas;
    canvas.font = [font](int) { return font; };
    return canvas;
}

const QString LongText = QStringLiteral("A long title reaching far");

// Changes the format of cell (row, column) of the first sheet.
void Format(Workbook& book, int row, int column, const std::function<void(FormatParts&)>& change)
{
    book.changeFormat(0, {row, column, row, column}, QStringLiteral("Format"),
                      [&](FormatParts& parts, const RangeEdges&) { change(parts); });
}

// Cell (row, column) of the first sheet painted on its own into a white image of `size`,
// in an 11 point font.
QImage PaintedAlone(const Workbook& book, int row, int column, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font;
    font.setPointSizeF(11);
    PaintCell(painter, book, 0, row, column, image.rect(), InFont(font));
    return image;
}

bool IsInk(QColor color)
{
    return color.lightness() < 160;
}

// The smallest rectangle around the ink of `area` of the image (empty when there is none).
QRect Ink(const QImage& image, const QRect& area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (IsInk(image.pixelColor(x, y)))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

class TestCellPainting : public QObject {
    Q_OBJECT

private slots:
    void overflowColumns_data();
    void overflowColumns();
    void gridTextReachesOverEmptyNeighboursOnly();
    void pageTextReachesOverEmptyNeighboursOnly();
    void pageTextKeepsItsSizeAtThePrintersResolution();
    void richTextRunsHaveTheirOwnLook();
    void rotatesAndStacksText_data();
    void rotatesAndStacksText();
    void shrinksTextToFit();
    void drawsBorderStyles_data();
    void drawsBorderStyles();
    void paintsConditionalFormatsOverBigRanges_data();
    void paintsConditionalFormatsOverBigRanges();
};

void TestCellPainting::overflowColumns_data()
{
    QTest::addColumn<ColumnRun>("home");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<QList<int>>("withValues");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<ColumnRun>("edges");
    QTest::addColumn<ColumnRun>("expected");

    // Columns 50 pixels wide, from 0 to 100.
    const ColumnRun edges{0, 100};
    QTest::newRow("fits") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 50 << QList<int>{} << QList<int>{} << edges << ColumnRun{2, 2};
    QTest::newRow("left to the right") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 51 << QList<int>{} << QList<int>{} << edges << ColumnRun{2, 3};
    QTest::newRow("left over two") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 120 << QList<int>{} << QList<int>{} << edges << ColumnRun{2, 4};
    QTest::newRow("stops at a value") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 200 << QList<int>{4} << QList<int>{} << edges << ColumnRun{2, 3};
    QTest::newRow("next has a value") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 200 << QList<int>{3} << QList<int>{} << edges << ColumnRun{2, 2};
    QTest::newRow("stops at the edge") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 200 << QList<int>{} << QList<int>{} << ColumnRun{0, 3} << ColumnRun{2, 3};
    QTest::newRow("right to the left") << ColumnRun{2, 2} << int(Qt::AlignRight) << 120 << QList<int>{} << QList<int>{} << edges << ColumnRun{0, 2};
    QTest::newRow("right at the first column") << ColumnRun{2, 2} << int(Qt::AlignRight) << 1000 << QList<int>{} << QList<int>{} << edges << ColumnRun{0, 2};
    QTest::newRow("centred both ways") << ColumnRun{2, 2} << int(Qt::AlignHCenter) << 150 << QList<int>{} << QList<int>{} << edges << ColumnRun{1, 3};
    QTest::newRow("centred, one side taken") << ColumnRun{2, 2} << int(Qt::AlignHCenter) << 150 << QList<int>{1} << QList<int>{} << edges << ColumnRun{2, 3};
    QTest::newRow("over a hidden column") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 120 << QList<int>{} << QList<int>{3} << edges << ColumnRun{2, 5};
    QTest::newRow("as far as it may") << ColumnRun{2, 2} << int(Qt::AlignLeft) << 100000 << QList<int>{} << QList<int>{} << ColumnRun{0, 1000} << ColumnRun{2, 2 + MaxOverflowColumns};
    QTest::newRow("centred across columns") << ColumnRun{2, 3} << int(Qt::AlignHCenter) << 150 << QList<int>{} << QList<int>{} << edges << ColumnRun{1, 4};
}

void TestCellPainting::overflowColumns()
{
    QFETCH(ColumnRun, home);
    QFETCH(int, horizontal);
    QFETCH(int, textWidth);
    QFETCH(QList<int>, withValues);
    QFETCH(QList<int>, hidden);
    QFETCH(ColumnRun, edges);
    QFETCH(ColumnRun, expected);
    const ColumnRun run = OverflowColumns(
        home, Qt::Alignment(horizontal), textWidth, [&](int column) { return hidden.contains(column) ? 0 : 50; },
        [&](int column) { return !withValues.contains(column); }, edges);
    QCOMPARE(run.first, expected.first);
    QCOMPARE(run.last, expected.last);
}

void TestCellPainting::gridTextReachesOverEmptyNeighboursOnly()
{
    // Row 1: long text, then empty cells; row 2: the same, its neighbour holding "" (a
    // value); row 3: right-aligned long text in C3, with a filled, empty B3.
    Workbook book;
    book.setCellInput(0, 0, 0, LongText);
    book.setCellInput(0, 1, 0, LongText);
    book.setCell(0, 1, 1, CellValue::fromText({}));
    book.setCellInput(0, 2, 2, LongText);
    Format(book, 2, 2, [](FormatParts& parts) { parts.format.alignment.horizontal = Alignment::Horizontal::Right; });
    Format(book, 2, 1, [](FormatParts& parts) { parts.fill = {QStringLiteral("solid"), QColor(Qt::yellow), {}}; });
    SheetGrid grid;
    grid.resize(500, 200);
    grid.setWorkbook(&book);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentCell(5, 5);

    const auto cell = [&](int row, int column) { return grid.visualRect(grid.model()->index(row, column)); };
    QImage image = grid.viewport()->grab().toImage();
    const QRect b1 = cell(0, 1), b2 = cell(1, 1), a3 = cell(2, 0);
    QVERIFY(!Ink(image, b1.adjusted(1, 1, -2, -2)).isNull());
    QVERIFY(Ink(image, b2.adjusted(1, 1, -2, -2)).isNull());
    QVERIFY2(!Ink(image, a3.adjusted(1, 1, -2, -2)).isNull(), "right aligned text reaches left over B3 into A3");
    // The text is over B3's fill, which stays.
    QCOMPARE(image.pixelColor(cell(2, 1).topLeft() + QPoint(1, 1)), QColor(Qt::yellow));

    // The grid line between B and C is left out behind the text, and drawn beside a value.
    const QColor gridLine = image.pixelColor(cell(4, 4).right(), cell(4, 4).center().y());
    const auto rightGridLineDrawn = [&](const QRect& rect) {
        for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
            if (image.pixelColor(rect.right(), y) != gridLine)
                return false;
        }
        return true;
    };
    QVERIFY(rightGridLineDrawn(b2));
    QVERIFY(!rightGridLineDrawn(b1));

    // Where text from both sides would reach (B4, between A4 and a right-aligned C4), that
    // from the left shows.
    book.setCellInput(0, 3, 0, LongText);
    book.setCellInput(0, 3, 2, LongText);
    Format(book, 3, 2, [](FormatParts& parts) { parts.format.alignment.horizontal = Alignment::Horizontal::Right; });
    const QRect b4 = cell(3, 1).adjusted(1, 1, -2, -2);
    const QImage fromBothSides = grid.viewport()->grab().toImage().copy(b4);
    book.setCell(0, 3, 2, CellValue::fromText({}));
    QVERIFY(!Ink(fromBothSides, fromBothSides.rect()).isNull());
    QCOMPARE(grid.viewport()->grab().toImage().copy(b4), fromBothSides);

    // Scrolled so that A1 is out of view, B1 still shows the part of its text.
    grid.horizontalScrollBar()->setValue(grid.columnWidth(0) + 2);
    QVERIFY(!grid.viewport()->rect().intersects(cell(0, 0)));
    image = grid.viewport()->grab().toImage();
    QVERIFY(!Ink(image, cell(0, 1).adjusted(1, 1, -2, -2) & grid.viewport()->rect()).isNull());
}

void TestCellPainting::pageTextReachesOverEmptyNeighboursOnly()
{
    // How far to the right the first row's ink reaches on the page, with B1 empty or not.
    const auto inkRight = [](bool neighbourHasValue) {
        Workbook book;
        book.setCellInput(0, 0, 0, LongText);
        book.setCellInput(0, 1, 5, QStringLiteral("x"));
        if (neighbourHasValue)
            book.setCell(0, 0, 1, CellValue::fromText({}));
        const PrintLayout layout = LayOutPages(book, 0, QSizeF(794, 1123), 7);
        QImage page(layout.paper.toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        PaintPage(painter, book, 0, layout, 0);
        painter.end();
        // The first row, at the top of the printable area.
        const QRect firstRow(layout.printable.topLeft().toPoint(),
                             QSize(int(layout.printable.width()), int(20 * layout.scale)));
        return Ink(page, firstRow).right();
    };
    const int alone = inkRight(false), stopped = inkRight(true);
    QVERIFY2(alone > stopped + 20, qPrintable(QStringLiteral("%1 %2").arg(alone).arg(stopped)));
}

// A printer paints at its own resolution, with the painter scaled to pixels at 96 dpi:
// text is as wide on its paper as on a page at 96 dpi.
void TestCellPainting::pageTextKeepsItsSizeAtThePrintersResolution()
{
    Workbook book;
    book.setCellInput(0, 0, 0, QStringLiteral("Wide text"));
    const PrintLayout layout = LayOutPages(book, 0, QSizeF(794, 1123), 7);
    // The width of the text's ink on a page at `dpi`, in pixels at 96 dpi.
    const auto inkWidth = [&](int dpi) {
        const qreal scale = dpi / 96.0;
        QImage page((layout.paper * scale).toSize(), QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(scale, scale);
        PaintPage(painter, book, 0, layout, 0);
        painter.end();
        const QRectF firstRow(layout.printable.topLeft(), QSizeF(layout.printable.width(), 20 * layout.scale));
        return Ink(page, QRectF(firstRow.topLeft() * scale, firstRow.size() * scale).toRect()).width() / scale;
    };
    const qreal screen = inkWidth(96), printer = inkWidth(600);
    QVERIFY2(screen > 20 && std::abs(printer - screen) < screen * 0.15,
             qPrintable(QStringLiteral("%1 at 600 dpi, %2 at 96").arg(printer).arg(screen)));
}

void TestCellPainting::richTextRunsHaveTheirOwnLook()
{
    // The hand-made workbook's A6 reads "Rich " and a bold, blue "text".
    const QString folder = QStringLiteral(SPREADSHEET_DATA "/handmade/");
    std::map<QString, QByteArray> parts;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        parts[file.fileName().mid(folder.size())] = file.readAll();
    }
    Workbook book;
    LoadFromXlsxData(book, ReplaceZipParts({}, parts), QStringLiteral("handmade.xlsx"));
    QVERIFY(!book.richText(0, 5, 0).runs.empty());

    const QImage image = PaintedAlone(book, 5, 0, {160, 24});
    const auto blue = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor color = image.pixelColor(x, y);
                if (color.blue() > 150 && color.red() < 100 && color.green() < 100)
                    return true;
            }
        }
        return false;
    };
    const QRect ink = Ink(image, image.rect());
    QVERIFY(!ink.isNull());
    QFont font;
    font.setPointSizeF(11);
    const int plainWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("Rich"));
    QVERIFY(!blue(QRect(0, 0, ink.left() + plainWidth, image.height())));
    QVERIFY(blue(QRect(ink.left() + plainWidth, 0, image.width() - ink.left() - plainWidth, image.height())));
}

void TestCellPainting::rotatesAndStacksText_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("taller");
    QTest::newRow("level") << 0 << false;
    QTest::newRow("up") << 90 << true;
    QTest::newRow("down") << 180 << true;
    QTest::newRow("stacked") << 255 << true;
}

void TestCellPainting::rotatesAndStacksText()
{
    QFETCH(int, rotation);
    QFETCH(bool, taller);
    Workbook book;
    book.setCellInput(0, 0, 0, QStringLiteral("Turned"));
    Format(book, 0, 0, [&](FormatParts& parts) { parts.format.alignment.rotation = rotation; });
    const QImage image = PaintedAlone(book, 0, 0, {100, 140});
    const QRect ink = Ink(image, image.rect());
    QVERIFY(!ink.isNull());
    QCOMPARE(ink.height() > ink.width(), taller);
    QVERIFY2(ink.bottom() >= image.height() - 8, "bottom aligned, from the bottom edge");
    if (rotation == 90)
        QVERIFY2(ink.left() <= 8, "left aligned, at the left edge");
}

void TestCellPainting::shrinksTextToFit()
{
    // The text painted in a cell 60 pixels wide at the left of a wider image.
    const auto inkRight = [](bool shrink) {
        Workbook book;
        book.setCellInput(0, 0, 0, LongText);
        Format(book, 0, 0, [&](FormatParts& parts) { parts.format.alignment.shrinkToFit = shrink; });
        QImage image(200, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font;
        font.setPointSizeF(11);
        PaintCell(painter, book, 0, 0, 0, QRect(0, 0, 60, 24), InFont(font));
        painter.end();
        return Ink(image, image.rect());
    };
    const QRect shrunk = inkRight(true);
    QVERIFY(!shrunk.isNull());
    QVERIFY2(shrunk.right() < 58, "the whole text inside the cell");
    QVERIFY2(inkRight(false).right() >= 57, "cut at the cell's edge");
}

void TestCellPainting::drawsBorderStyles_data()
{
    // The three rows of pixels above a cell's bottom edge, from the edge up (1: ink), and
    // the first row of the filled cell below, which must not cover them.
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("pixels");
    QTest::newRow("thin") << "thin" << "100";
    QTest::newRow("medium") << "medium" << "110";
    QTest::newRow("thick") << "thick" << "111";
    QTest::newRow("double") << "double" << "101";
}

void TestCellPainting::drawsBorderStyles()
{
    QFETCH(QString, style);
    QFETCH(QString, pixels);
    Workbook book;
    Format(book, 0, 0, [&](FormatParts& parts) { parts.border.bottom = {style, QColor(Qt::black)}; });
    Format(book, 1, 0, [](FormatParts& parts) { parts.fill = {QStringLiteral("solid"), QColor(Qt::yellow), {}}; });
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintCell(painter, book, 0, 0, 0, QRect(0, 0, 60, 20), InFont(QFont()));
    PaintCell(painter, book, 0, 1, 0, QRect(0, 20, 60, 20), InFont(QFont()));
    painter.end();
    QString found;
    for (int y = 19; y >= 17; --y)
        found += IsInk(image.pixelColor(30, y)) ? u'1' : u'0';
    QCOMPARE(found, pixels);
    QCOMPARE(image.pixelColor(30, 20), QColor(Qt::yellow));
}

void TestCellPainting::paintsConditionalFormatsOverBigRanges_data()
{
    QTest::addColumn<QString>("formula");   // of a rule over the whole sheet, A1 holding 1
    QTest::addColumn<bool>("highlighted");  // D6
    QTest::addColumn<bool>("highlightedAfterEdit");   // once A1 holds 0
    // The same in every cell: read once for the page, not once per cell shown.
    QTest::newRow("a column read whole") << "SUMPRODUCT($A$1:$A$1048576*1)>0" << true << false;
    // Billions of products are an error before their memory is asked for.
    QTest::newRow("a column times a row") << "SUMPRODUCT($B$2:$B$1048576*$C$1:$XFD$1)>0" << false << false;
    // Not the same in every cell: evaluated for each.
    QTest::newRow("a relative reference") << "A1=1" << false << false;
    QTest::newRow("the cell's row") << "ROW()=6" << true << true;
}

void TestCellPainting::paintsConditionalFormatsOverBigRanges()
{
    QFETCH(QString, formula);
    QFETCH(bool, highlighted);
    QFETCH(bool, highlightedAfterEdit);
    Workbook book;
    book.setCellInput(0, 0, 0, QStringLiteral("1"));
    ConditionalRule rule;
    rule.type = ConditionalType::Expression;
    rule.formulas = {formula};
    rule.format = DefaultHighlight();
    book.setConditionalFormats(0, {{{CellRange{0, 0, MaxRows - 1, MaxColumns - 1}}, rule}}, QStringLiteral("Rule"));
    SheetGrid grid;
    grid.resize(500, 300);
    grid.setWorkbook(&book);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const auto fillOfD6 = [&] {
        const QRect d6 = grid.visualRect(grid.model()->index(5, 3));
        return grid.viewport()->grab().toImage().pixelColor(d6.topLeft() + QPoint(2, 2));
    };
    const QColor highlight = rule.format->fill;
    QCOMPARE(fillOfD6(), highlighted ? highlight : QColor(Qt::white));
    book.setCellInput(0, 0, 0, QStringLiteral("0"));
    QCOMPARE(fillOfD6(), highlightedAfterEdit ? highlight : QColor(Qt::white));
}

QTEST_MAIN(TestCellPainting)
#include "tst_cellpainting.moc"
