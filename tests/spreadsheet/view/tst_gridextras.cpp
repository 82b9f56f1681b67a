// The grid's HTML on the clipboard (copy, paste, other programs' HTML) and its outline bar
// of grouped rows and columns.
#include "LibreOffice.h"

#include "spreadsheet/view/ClipboardHtml.h"
#include "spreadsheet/view/OutlineBar.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <pugixml.hpp>

using namespace spreadsheet;

namespace {

// Lines written one character each: the level ("0"-"7"), then "h" for hidden and "c" for
// collapsed, e.g. "1h" for a hidden line one deep; lines are separated by spaces.
OutlineLines Lines(const QString& text)
{
    OutlineLines lines;
    // Marks are split on spaces with empty pieces dropped, so a line's index is its position among
    // the marks and extra spaces change nothing.
    const QStringList marks = text.split(u' ', Qt::SkipEmptyParts);
    for (int index = 0; index < marks.size(); ++index) {
        // Only the first character can give the level; a mark that starts with a letter, such as
        // "c", stands for a level-0 line with that flag.
        const QChar level = marks[index][0];
        const OutlineLine line{level.isDigit() ? level.digitValue() : 0, marks[index].contains(u'h'),
                               marks[index].contains(u'c')};
        // Only lines that differ from a default OutlineLine are stored, so a parsed map holds the
        // same entries as one the outline functions build, and the direct map comparison in
        // collapsesAndExpands can match.
        if (!(line == OutlineLine{}))
            lines[index] = line;
    }
    return lines;
}

// The first `count` lines in the notation of Lines().
QString Text(const OutlineLines& lines, int count)
{
    // Lines absent from the map are written as a default OutlineLine, so a sparse map and its text
    // round-trip, e.g. a map holding only {1: level 1} with count 3 gives "0 1 0".
    QStringList marks;
    for (int index = 0; index < count; ++index) {
        const auto line = lines.find(index);
        const OutlineLine shown = line == lines.end() ? OutlineLine{} : line->second;
        // The level digit is dropped only for a level-0 line that carries a flag, so a level-0
        // hidden line reads "h" and a plain level-0 line reads "0"; both sides of a comparison
        // pass through here, so this spelling never causes a mismatch by itself.
        QString mark = shown.level > 0 || (!shown.hidden && !shown.collapsed) ? QString::number(shown.level) : QString();
        mark += QLatin1String(shown.hidden ? "h" : "") + QLatin1String(shown.collapsed ? "c" : "");
        marks << mark;
    }
    return marks.join(u' ');
}

// Groups as "first-last@level", comma-separated.
QString Groups(const std::vector<OutlineGroup>& groups)
{
    QStringList text;
    for (const OutlineGroup& group : groups)
        text << QStringLiteral("%1-%2@%3").arg(group.first).arg(group.last).arg(group.level);
    return text.join(u',');
}

void SetClipboard(const QString& html, const QString& text)
{
    // Both formats are set on one object, so a paste can choose between the HTML and the plain
    // text; QClipboard takes ownership of the QMimeData.
    auto* data = new QMimeData;
    data->setHtml(html);
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

// A grid on its own, shown, over a workbook.
struct ShownGrid {
    // Declared before the grid, so the workbook is built first and destroyed after the grid that
    // points at it.
    Workbook workbook;
    SheetGrid grid;
    ShownGrid()
    {
        grid.setWorkbook(&workbook);
        grid.resize(640, 400);
        // The grid is shown so that the isVisible() checks on the outline bars and the header
        // geometry reflect a real layout.
        grid.show();
    }
    OutlineBar& bar(bool columns)
    {
        // The two bars are found by object name, "ColumnOutline" when columns is true and
        // "RowOutline" otherwise.
        return *grid.findChild<OutlineBar*>(columns ? QStringLiteral("ColumnOutline") : QStringLiteral("RowOutline"));
    }
    void click(bool columns, const QRect& button)
    {
        // An empty rectangle stands for a button that isn't laid out or isn't on screen, so
        // clicking it would test nothing.
        QVERIFY(!button.isEmpty());
        QTest::mouseClick(&bar(columns), Qt::LeftButton, {}, button.center());
    }
};

} // namespace

// Each *_data slot supplies the rows for the slot of the same name without the suffix; the others
// build their own grid or workbook and share no state.
class TestGridExtras : public QObject {
    Q_OBJECT

private slots:
    void readsGroupsFromLevels_data();
    void readsGroupsFromLevels();
    void collapsesAndExpands_data();
    void collapsesAndExpands();
    void barCollapsesAndExpandsRowsAndColumns();
    void barFollowsScrollingAndZoom();
    void collapsedGroupsAreSavedAndReadBack();

    void copiesAndReadsBackAnHtmlTable();
    void pastesHtmlAsOneUndoableStep();
    void readsMessyHtml_data();
    void readsMessyHtml();
    void pastesLibreOfficeHtml();
    void pastesTextWithoutAnHtmlTable_data();
    void pastesTextWithoutAnHtmlTable();
    void refusesToPasteOverProtectedCells();
};

// ---- The outline ----

void TestGridExtras::readsGroupsFromLevels_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<int>("depth");
    // The groups column uses the Groups() notation and depth is the greatest level, so lines that
    // are all at level 0 give no groups and depth 0.
    QTest::newRow("none") << "0 0 0" << "" << 0;
    QTest::newRow("one group") << "0 1 1 0" << "1-2@1" << 1;
    QTest::newRow("nested") << "1 2 2 1 0" << "0-3@1,1-2@2" << 2;
    QTest::newRow("two inner in one outer") << "1 2 1 2 2 1" << "0-5@1,1-1@2,3-4@2" << 2;
    // A level-0 line between two runs splits them into two groups at the same level.
    QTest::newRow("apart at the same level") << "1 0 1 1" << "0-0@1,2-3@1" << 1;
    // Groups that reach the last given line end there, one per level, each starting where its
    // level is first reached.
    QTest::newRow("deepest ends the outer") << "0 1 2 3" << "1-3@1,2-3@2,3-3@3" << 3;
    // A hidden line at level 0 belongs to no group; only levels form groups.
    QTest::newRow("hidden without a level") << "0h 1 0" << "1-1@1" << 1;
}

void TestGridExtras::readsGroupsFromLevels()
{
    QFETCH(QString, lines);
    QFETCH(QString, groups);
    QFETCH(int, depth);
    QCOMPARE(Groups(OutlineGroups(Lines(lines))), groups);
    QCOMPARE(OutlineDepth(Lines(lines)), depth);
}

void TestGridExtras::collapsesAndExpands_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");   // "collapse first-last@level", "expand ...", "level N"
    QTest::addColumn<QString>("after");
    QTest::newRow("collapse") << "0 1 1 0" << "collapse 1-2@1" << "0 1h 1h c";
    QTest::newRow("expand") << "0 1h 1h c" << "expand 1-2@1" << "0 1 1 0";
    QTest::newRow("collapse the outer over an open inner") << "1 2 2 1 0" << "collapse 0-3@1" << "1h 2h 2h 1h c";
    QTest::newRow("expanding the outer keeps the inner collapsed")
        << "1h 2h 2h 1hc c" << "expand 0-3@1" << "1 2h 2h 1c 0";
    QTest::newRow("expanding the inner") << "1 2h 2h 1c 0" << "expand 1-2@2" << "1 2 2 1 0";
    QTest::newRow("a group at the sheet's start") << "1 1 0 0" << "collapse 0-1@1" << "1h 1h c 0";
    QTest::newRow("hidden lines outside stay") << "0h 1 1 0" << "collapse 1-2@1" << "0h 1h 1h c";
    QTest::newRow("level 1 collapses all") << "1 2 2 1 0" << "level 1" << "1h 2h 2h 1hc c";
    QTest::newRow("level 2 opens the outer") << "1h 2h 2h 1hc c" << "level 2" << "1 2h 2h 1c 0";
    // With depth 2, showing level 3 leaves nothing to hide, so every group opens and every mark is
    // cleared.
    QTest::newRow("the deepest + 1 opens all") << "1h 2h 2h 1hc c" << "level 3" << "1 2 2 1 0";
}

void TestGridExtras::collapsesAndExpands()
{
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, after);
    OutlineLines lines = Lines(before);
    const QStringList words = action.split(u' ');
    // The action is either "level N", which goes to ShowOutlineLevel, or a collapse or expand of
    // one group.
    if (words[0] == u"level") {
        ShowOutlineLevel(lines, words[1].toInt());
    } else {
        // Splitting "1-2@1" on '-' and '@' gives first 1, last 2 and level 1, in the order
        // OutlineGroup takes them.
        const QStringList parts = words[1].split(QRegularExpression(QStringLiteral("[-@]")));
        const OutlineGroup group{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()};
        SetCollapsed(lines, group, words[0] == u"collapse");
        // IsCollapsed must agree with the state that SetCollapsed just set; the level branch isn't
        // checked this way.
        QCOMPARE(IsCollapsed(lines, group), words[0] == u"collapse");
    }
    // The count comes from the expected text, so both sides are written out over the same number
    // of lines.
    const int count = int(after.split(u' ').size());
    // The textual comparison gives a readable message on failure; the map comparison that follows
    // also catches stray entries past the written lines.
    QCOMPARE(Text(lines, count), Text(Lines(after), count));
    QCOMPARE(lines, Lines(after));
}

void TestGridExtras::barCollapsesAndExpandsRowsAndColumns()
{
    ShownGrid shown;
    Workbook& workbook = shown.workbook;
    // With no groups yet, the row bar starts hidden.
    QVERIFY(!shown.bar(false).isVisible());
    // The header's position before any group exists is the baseline for measuring how far the bar
    // pushes it.
    const int plainHeaderLeft = shown.grid.verticalHeader()->geometry().left();
    // The arguments are the sheet, the first and last row, and true to group; the same calls with
    // false ungroup at the end of the test.
    workbook.groupRows(0, 1, 4, true);
    workbook.groupRows(0, 2, 3, true);
    workbook.groupColumns(0, 1, 2, true);
    OutlineBar& rows = shown.bar(false);
    QVERIFY(rows.isVisible());
    QVERIFY(shown.bar(true).isVisible());
    // The bar pushes the headers aside, deeper outlines more.
    const int oneLevel = shown.bar(true).breadth();
    // The row outline is two levels deep and the column outline one level deep, so the row bar
    // must be the wider of the two.
    QVERIFY(rows.breadth() > oneLevel);
    // The vertical header moves right by exactly the bar's breadth.
    QCOMPARE(shown.grid.verticalHeader()->geometry().left(), plainHeaderLeft + rows.breadth());
    QCOMPARE(Groups(rows.groups()), QStringLiteral("1-4@1,2-3@2"));

    const auto hidden = [&] {
        QString text;
        for (int row = 0; row < 7; ++row)
            text += workbook.sheet(0).isRowHidden(row) == shown.grid.isRowHidden(row)
                        ? (shown.grid.isRowHidden(row) ? u'h' : u'.')
                        : u'?';
        return text;
    };
    const OutlineGroup outer{1, 4, 1}, inner{2, 3, 2};
    // Collapsing the inner group hides rows 2 and 3 and puts the collapsed mark on row 4, the row
    // after the group.
    shown.click(false, rows.groupButton(inner));
    QCOMPARE(hidden(), QStringLiteral("..hh..."));
    QVERIFY(workbook.sheet(0).row(4)->collapsed);
    // Collapsing the outer group hides rows 1 to 4 and marks row 5.
    shown.click(false, rows.groupButton(outer));
    QCOMPARE(hidden(), QStringLiteral(".hhhh.."));
    QVERIFY(workbook.sheet(0).row(5)->collapsed);
    // A second click on the outer group expands it again, but rows 2 and 3 stay hidden because the
    // inner group is still collapsed.
    shown.click(false, rows.groupButton(outer));
    QCOMPARE(hidden(), QStringLiteral("..hh..."));
    // Level 3 is one deeper than the outline, so every row is shown.
    shown.click(false, rows.levelButton(3));
    QCOMPARE(hidden(), QStringLiteral("......."));
    shown.click(false, rows.levelButton(1));
    QCOMPARE(hidden(), QStringLiteral(".hhhh.."));
    // Each click one step.
    workbook.undoStack()->undo();
    QCOMPARE(hidden(), QStringLiteral("......."));
    workbook.undoStack()->undo();
    QCOMPARE(hidden(), QStringLiteral("..hh..."));

    // Showing level 1 on the columns hides columns 1 and 2 in both the sheet and the grid, and
    // column 3, outside the group, stays visible.
    shown.click(true, shown.bar(true).levelButton(1));
    QVERIFY(workbook.sheet(0).isColumnHidden(1) && workbook.sheet(0).isColumnHidden(2));
    QVERIFY(shown.grid.isColumnHidden(2));
    QVERIFY(!workbook.sheet(0).isColumnHidden(3));
    shown.click(true, shown.bar(true).groupButton({1, 2, 1}));
    QVERIFY(!shown.grid.isColumnHidden(1) && !shown.grid.isColumnHidden(2));

    // Ungrouped, the bars go.
    workbook.groupColumns(0, 1, 2, false);
    workbook.groupRows(0, 1, 4, false);
    workbook.groupRows(0, 2, 3, false);
    // Once all groups are removed, both bars are hidden and the header returns to its baseline
    // position.
    QVERIFY(!rows.isVisible());
    QVERIFY(!shown.bar(true).isVisible());
    QCOMPARE(shown.grid.verticalHeader()->geometry().left(), plainHeaderLeft);
}

void TestGridExtras::barFollowsScrollingAndZoom()
{
    ShownGrid shown;
    shown.workbook.groupRows(0, 40, 44, true);
    OutlineBar& rows = shown.bar(false);
    const OutlineGroup group{40, 44, 1};
    // Scrolling to row 45 brings the group of rows 40 to 44 into view, so its button has a
    // non-empty rectangle.
    shown.grid.scrollTo(shown.grid.sheetModel().index(45, 0));
    const QRect before = rows.groupButton(group);
    QVERIFY(!before.isEmpty());
    QScrollBar& scroll = *shown.grid.verticalScrollBar();
    scroll.setValue(scroll.value() + 30);
    // The button must move up by exactly as many pixels as the scroll bar advanced, which also
    // shows that this scroll bar counts in pixels.
    QCOMPARE(rows.groupButton(group), before.translated(0, -30));
    shown.click(false, rows.groupButton(group));
    // Row 42 lies inside the group, so clicking the button after scrolling still collapses the
    // right group.
    QVERIFY(shown.workbook.sheet(0).isRowHidden(42));

    shown.grid.scrollTo(shown.grid.sheetModel().index(0, 0), QAbstractItemView::PositionAtTop);
    shown.workbook.groupRows(0, 2, 3, true);
    // At double the zoom, the button stays on the row after the group, which moved down.
    const auto onRowAfter = [&] {
        // The header height is subtracted to turn the bar's y coordinate into viewport
        // coordinates, which rowViewportPosition uses.
        const int center = rows.groupButton({2, 3, 1}).center().y() - shown.grid.horizontalHeader()->height();
        const int top = shown.grid.rowViewportPosition(4);
        // The lambda returns -1 unless the button's center falls on row 4, the row after the group
        // of rows 2 to 3.
        return top <= center && center < top + shown.grid.rowHeight(4) ? center : -1;
    };
    const int at100 = onRowAfter();
    QVERIFY(at100 > 0);
    shown.grid.setZoom(200);
    shown.grid.verticalScrollBar()->setValue(0);
    // At 200% zoom row 4 sits roughly twice as far down, so the center must lie past one and a
    // half times its 100% position.
    QVERIFY(onRowAfter() > at100 * 3 / 2);

    // A frozen row stays where it is as the rest scrolls under it.
    shown.grid.setZoom(100);
    // Rows 0 to 0 form a group whose button stays in the frozen part of the sheet, so scrolling by
    // 40 must leave its rectangle unchanged.
    shown.workbook.groupRows(0, 0, 0, true);
    shown.workbook.freezePanes(0, 2, 0);
    const QRect frozen = rows.groupButton({0, 0, 1});
    shown.grid.verticalScrollBar()->setValue(40);
    QCOMPARE(rows.groupButton({0, 0, 1}), frozen);

}

void TestGridExtras::collapsedGroupsAreSavedAndReadBack()
{
    Workbook workbook;
    // Values are written in rows 0 to 7 so that the saved sheet contains every row the outline
    // covers.
    for (int row = 0; row < 8; ++row)
        workbook.setCellInput(0, row, 0, QString::number(row + 1));
    workbook.groupRows(0, 1, 4, true);
    workbook.groupRows(0, 2, 3, true);
    workbook.groupColumns(0, 2, 3, true);
    // The second argument picks rows when false and columns when true: this collapses the inner
    // row group and the one column group.
    workbook.collapseGroup(0, false, {2, 3, 2}, true);
    workbook.collapseGroup(0, true, {2, 3, 1}, true);
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("outline.xlsx"));
    SaveToFile(workbook, saved);

    Workbook read;
    LoadFromFile(read, saved);
    QCOMPARE(RowOutline(read.sheet(0)), RowOutline(workbook.sheet(0)));
    QCOMPARE(ColumnOutline(read.sheet(0)), ColumnOutline(workbook.sheet(0)));
    // The collapsed mark on row 4, the row after the inner group, must survive the save and load.
    QVERIFY(read.sheet(0).row(4)->collapsed);

    // LibreOffice: the groups, the collapsed ones closed, their rows and columns hidden.
    ConvertWithLibreOffice({saved}, QStringLiteral("fods"), folder.path(), folder.filePath(QStringLiteral("profile")));
    pugi::xml_document fods;
    QVERIFY(fods.load_file(folder.filePath(QStringLiteral("outline.fods")).toUtf8().constData()));
    const pugi::xml_node sheet = fods.select_node("//table:table").node();
    QStringList closedGroups;
    // The union expression collects row groups and column groups together, at any depth within the
    // sheet.
    for (const pugi::xpath_node& group : sheet.select_nodes(".//table:table-row-group | .//table:table-column-group")) {
        // A group counts as closed when its table:display attribute is exactly "false".
        if (std::strcmp(group.node().attribute("table:display").value(), "false") == 0)
            closedGroups << QString::fromUtf8(group.node().name());
    }
    closedGroups.sort();
    // Only the inner row group and the column group were collapsed, so exactly one closed group of
    // each kind is expected.
    QCOMPARE(closedGroups, (QStringList{QStringLiteral("table:table-column-group"), QStringLiteral("table:table-row-group")}));
    QString hiddenRows;
    int row = 0;
    for (const pugi::xpath_node& node : sheet.select_nodes(".//table:table-row")) {
        // Runs of identical rows carry a repeat count, 1 when absent, and each run is expanded to
        // one character per row.
        const int repeated = node.node().attribute("table:number-rows-repeated").as_int(1);
        const bool collapsed = std::strcmp(node.node().attribute("table:visibility").value(), "collapse") == 0;
        // Counting stops at 8 rows, so any trailing repeated run beyond the data is ignored.
        for (int i = 0; i < repeated && row < 8; ++i, ++row)
            hiddenRows += collapsed ? u'h' : u'.';
    }
    // Rows 2 and 3, the inner group, are the only rows marked with table:visibility "collapse".
    QCOMPARE(hiddenRows, QStringLiteral("..hh...."));
}

// ---- HTML on the clipboard ----

void TestGridExtras::copiesAndReadsBackAnHtmlTable()
{
    ShownGrid shown;
    Workbook& workbook = shown.workbook;
    // The ampersand and angle brackets test that the HTML escapes them and that the reader turns
    // them back into text.
    workbook.setCellInput(0, 0, 0, QStringLiteral("Fish & <chips>"));
    workbook.setCellInput(0, 0, 1, QStringLiteral("1.5"));
    workbook.setCellInput(0, 1, 0, QStringLiteral("struck"));
    workbook.setCellInput(0, 2, 0, QStringLiteral("merged"));
    workbook.setCellInput(0, 3, 0, QStringLiteral("hidden"));
    workbook.changeFormat(0, {0, 0, 0, 0}, QStringLiteral("Look"), [](FormatParts& parts, const RangeEdges&) {
        parts.font.bold = true;
        parts.font.color = QColor(0xC0, 0, 0);
    });
    workbook.changeFormat(0, {0, 1, 0, 1}, QStringLiteral("Look"), [](FormatParts& parts, const RangeEdges&) {
        parts.font.italic = parts.font.underline = true;
        parts.fill = {QStringLiteral("solid"), QColor(0xFF, 0xFF, 0), {}};
        parts.format.alignment.horizontal = Alignment::Horizontal::Center;
        parts.border.bottom = {QStringLiteral("thin"), QColor(0, 0, 0xFF)};
    });
    workbook.changeFormat(0, {1, 0, 1, 0}, QStringLiteral("Look"), [](FormatParts& parts, const RangeEdges&) {
        parts.font.strikeOut = true;
        parts.format.alignment.horizontal = Alignment::Horizontal::Right;
        parts.format.alignment.vertical = Alignment::Vertical::Top;
        parts.format.alignment.wrapText = true;
    });
    workbook.mergeCells(0, {2, 0, 2, 1});
    workbook.setRowsHidden(0, 3, 3, true);
    // The selection covers rows 0 to 3 and columns 0 to 1, including the merge on row 2 and the
    // hidden row 3.
    shown.grid.selectRange({0, 0, 3, 1}, 0, 0);
    shown.grid.copy();

    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The plain text keeps the hidden row and writes the covered half of the merge as an empty
    // field, unlike the HTML.
    QCOMPARE(data->text(), QStringLiteral("Fish & <chips>\t1.5\nstruck\t\nmerged\t\nhidden\t\n"));
    QVERIFY(data->html().contains(QStringLiteral("Fish &amp; &lt;chips&gt;")));
    QVERIFY(data->html().contains(QStringLiteral("border-bottom:1px solid #0000ff")));
    const std::optional<std::vector<HtmlCell>> cells = ReadHtmlTable(data->html());
    QVERIFY(cells);
    // Two cells each from rows 0 and 1 plus the one merged cell give five; row 1's second cell is
    // index 3, so the merge is index 4.
    QCOMPARE(cells->size(), 5u);   // the merge is one cell, the hidden row is left out
    const HtmlCell& name = (*cells)[0];
    QCOMPARE(name.text, QStringLiteral("Fish & <chips>"));
    QVERIFY(name.bold && !name.italic);
    QCOMPARE(name.color, QColor(0xC0, 0, 0));
    QVERIFY(!name.fill.isValid());
    const HtmlCell& price = (*cells)[1];
    QCOMPARE(price.text, QStringLiteral("1.5"));
    QVERIFY(price.italic && price.underline && !price.bold);
    QCOMPARE(price.fill, QColor(0xFF, 0xFF, 0));
    QCOMPARE(price.horizontal, Alignment::Horizontal::Center);
    const HtmlCell& struck = (*cells)[2];
    QVERIFY(struck.strikeOut);
    QCOMPARE(struck.horizontal, Alignment::Horizontal::Right);
    QCOMPARE(struck.vertical, Alignment::Vertical::Top);
    const HtmlCell& merged = (*cells)[4];
    QCOMPARE(merged.text, QStringLiteral("merged"));
    // The merge is reported at its top-left position with a column span of 2.
    QCOMPARE(std::tuple(merged.row, merged.column, merged.rowSpan, merged.columnSpan), std::tuple(2, 0, 1, 2));
}

void TestGridExtras::pastesHtmlAsOneUndoableStep()
{
    ShownGrid shown;
    Workbook& workbook = shown.workbook;
    workbook.setCellInput(0, 0, 0, QStringLiteral("name"));
    workbook.setCellInput(0, 0, 1, QStringLiteral("1.5"));
    workbook.setCellInput(0, 1, 0, QStringLiteral("merged"));
    workbook.changeFormat(0, {0, 0, 0, 1}, QStringLiteral("Look"), [](FormatParts& parts, const RangeEdges&) {
        parts.font.bold = true;
        parts.font.color = QColor(0, 0x80, 0);
        parts.fill = {QStringLiteral("solid"), QColor(0xDD, 0xEE, 0xFF), {}};
        parts.format.alignment.horizontal = Alignment::Horizontal::Center;
        parts.format.alignment.vertical = Alignment::Vertical::Center;
    });
    workbook.mergeCells(0, {1, 0, 1, 1});
    shown.grid.selectRange({0, 0, 1, 1}, 0, 0);
    shown.grid.copy();
    // What the paste covers had content under it.
    workbook.setCellInput(0, 6, 4, QStringLiteral("under the merge"));

    const int steps = workbook.undoStack()->count();
    shown.grid.setCurrentCell(5, 3);
    // The copied block lands with its top-left at the current cell, so source (r, c) goes to (r +
    // 5, c + 3).
    shown.grid.paste();
    // All values, formats and the merge together add a single undo step.
    QCOMPARE(workbook.undoStack()->count(), steps + 1);
    QCOMPARE(workbook.value(0, 5, 3), CellValue::fromText(QStringLiteral("name")));
    // The text "1.5" is read back as a number, not kept as text.
    QCOMPARE(workbook.value(0, 5, 4), CellValue::fromNumber(1.5));
    QCOMPARE(workbook.value(0, 6, 3), CellValue::fromText(QStringLiteral("merged")));
    QCOMPARE(workbook.value(0, 6, 4), CellValue{});
    for (const int column : {0, 1}) {
        const FormatParts copied = workbook.formatParts(0, 0, column), pasted = workbook.formatParts(0, 5, 3 + column);
        QCOMPARE(pasted.font, copied.font);
        QCOMPARE(pasted.fill, copied.fill);
        QCOMPARE(pasted.format.alignment, copied.format.alignment);
    }
    // The new merge is appended after the one already on the sheet, which is why back() is
    // checked.
    QCOMPARE(workbook.sheet(0).mergedRanges().back(), (CellRange{6, 3, 6, 4}));

    workbook.undoStack()->undo();
    QCOMPARE(workbook.value(0, 5, 3), CellValue{});
    QCOMPARE(workbook.value(0, 6, 4), CellValue::fromText(QStringLiteral("under the merge")));
    QVERIFY(!workbook.formatParts(0, 5, 3).font.bold);
    // After undo only the original merge at rows 1 to 1 remains.
    QCOMPARE(workbook.sheet(0).mergedRanges().size(), 1u);
}

void TestGridExtras::readsMessyHtml_data()
{
    QTest::addColumn<QString>("html");
    // Each expected entry reads "row,column:text", with "+rows,columns" appended only for a cell
    // that spans more than one row or column.
    QTest::addColumn<QStringList>("texts");   // "row,column:text", spans as "+rows,columns"
    // Omitted closing tags and unquoted attributes must still give rows and cells, and th cells
    // count like td cells.
    QTest::newRow("unquoted attributes, thead and tbody")
        << "<table border=1><thead><tr><th align=center>A<th>B</thead><tbody><tr><td>1<td>2</tbody></table>"
        << QStringList{"0,0:A", "0,1:B", "1,0:1", "1,1:2"};
    // Text outside the table is ignored, &nbsp; becomes a plain space, &amp; becomes '&', and <br>
    // becomes a newline.
    QTest::newRow("meta, style, col, entities and line breaks")
        << "<html><head><meta charset=utf-8><style>td{color:red}</style></head><body><p>before</p>"
           "<table><col width=40><col><tr><td>a&nbsp;b&amp;c</td><td>one<br>two</td></tr></table></body></html>"
        << QStringList{"0,0:a b&c", "0,1:one\ntwo"};
    // The 2-by-2 cell covers columns 0 and 1 of both rows, so the next cell on row 1 is placed at
    // column 2, not 0.
    QTest::newRow("spans") << "<table><tr><td colspan=2 rowspan=2>x</td><td>y</td></tr><tr><td>z</td></tr></table>"
                           << QStringList{"0,0:x+2,2", "0,2:y", "1,2:z"};
    QTest::newRow("only the first table")
        << "<table><tr><td>first</td></tr></table><table><tr><td>second</td></tr></table>"
        << QStringList{"0,0:first"};
    // Whitespace around a cell's text is trimmed, and a cell holding only whitespace still counts,
    // with empty text.
    QTest::newRow("empty cells and whitespace") << "<table>\n <tr>\n  <td>  </td>\n  <td>\n 7 \n</td>\n </tr>\n</table>"
                                                << QStringList{"0,0:", "0,1:7"};
}

void TestGridExtras::readsMessyHtml()
{
    QFETCH(QString, html);
    QFETCH(QStringList, texts);
    const std::optional<std::vector<HtmlCell>> cells = ReadHtmlTable(html);
    QVERIFY(cells);
    QStringList read;
    for (const HtmlCell& cell : *cells) {
        QString text = QStringLiteral("%1,%2:%3").arg(cell.row).arg(cell.column).arg(cell.text);
        // The span suffix is added only when a span exceeds 1, matching the notation in the _data
        // rows.
        if (cell.rowSpan > 1 || cell.columnSpan > 1)
            text += QStringLiteral("+%1,%2").arg(cell.rowSpan).arg(cell.columnSpan);
        read << text;
    }
    QCOMPARE(read, texts);
}

void TestGridExtras::pastesLibreOfficeHtml()
{
    // SPREADSHEET_DATA is a string literal macro joined to the path at compile time.
    QFile file(QStringLiteral(SPREADSHEET_DATA "/other-programs/libreoffice-clipboard.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ShownGrid shown;
    Workbook& workbook = shown.workbook;
    // The plain text differs from the table, so the expected values can only come from the HTML.
    SetClipboard(QString::fromUtf8(file.readAll()), QStringLiteral("ignored"));
    shown.grid.setCurrentCell(0, 0);
    shown.grid.paste();

    QCOMPARE(workbook.value(0, 0, 0), CellValue::fromText(QStringLiteral("Item & <kind>")));
    QCOMPARE(workbook.value(0, 1, 1), CellValue::fromNumber(1.5));
    QCOMPARE(workbook.value(0, 2, 0), CellValue::fromText(QStringLiteral("Total")));
    const FormatParts item = workbook.formatParts(0, 0, 0);
    QVERIFY(item.font.bold && !item.font.italic);
    QCOMPARE(item.font.color, QColor(0xFF, 0, 0));
    const FormatParts price = workbook.formatParts(0, 0, 1);
    QVERIFY(price.font.italic && price.font.underline);
    QCOMPARE(price.format.alignment.horizontal, Alignment::Horizontal::Center);
    QCOMPARE(workbook.formatParts(0, 1, 0).fill.foreground, QColor(0xFF, 0xFF, 0));
    const FormatParts total = workbook.formatParts(0, 2, 0);
    QVERIFY(total.font.strikeOut);
    QCOMPARE(total.format.alignment.horizontal, Alignment::Horizontal::Right);
    QCOMPARE(total.format.alignment.vertical, Alignment::Vertical::Top);
    // The table's merge must become the sheet's only merged range.
    QCOMPARE(workbook.sheet(0).mergedRanges(), (std::vector<CellRange>{{2, 0, 2, 1}}));
}

void TestGridExtras::pastesTextWithoutAnHtmlTable_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("no HTML") << QString();
    QTest::newRow("HTML without a table") << QStringLiteral("<p><b>12</b>\tx</p>");
}

void TestGridExtras::pastesTextWithoutAnHtmlTable()
{
    QFETCH(QString, html);
    ShownGrid shown;
    // The empty row puts only plain text on the clipboard; the other row adds HTML with no table.
    if (html.isEmpty())
        QApplication::clipboard()->setText(QStringLiteral("12\tx\n"));
    else
        SetClipboard(html, QStringLiteral("12\tx\n"));
    shown.grid.setCurrentCell(1, 1);
    shown.grid.paste();
    // Without an HTML table the tab-separated text is pasted, and "12" becomes a number.
    QCOMPARE(shown.workbook.value(0, 1, 1), CellValue::fromNumber(12));
    QCOMPARE(shown.workbook.value(0, 1, 2), CellValue::fromText(QStringLiteral("x")));
    // The <b> in table-less HTML must not carry over as bold.
    QVERIFY(!shown.workbook.formatParts(0, 1, 1).font.bold);
}

void TestGridExtras::refusesToPasteOverProtectedCells()
{
    ShownGrid shown;
    Workbook& workbook = shown.workbook;
    // Only (0, 0) is unlocked; (0, 1), which the two-cell paste also covers, stays locked under
    // the protection.
    workbook.changeFormat(0, {0, 0, 0, 0}, QStringLiteral("Unlock"),
                          [](FormatParts& parts, const RangeEdges&) { parts.format.locked = false; });
    workbook.protectSheet(0, {});
    SetClipboard(QStringLiteral("<table><tr><td><b>1</b></td><td>2</td></tr></table>"), QStringLiteral("1\t2"));
    QSignalSpy refused(&shown.grid.sheetModel(), &SheetModel::editRefused);
    const int steps = workbook.undoStack()->count();
    shown.grid.setCurrentCell(0, 0);
    shown.grid.paste();
    // One locked cell refuses the whole paste: a single editRefused signal and no undo step.
    QCOMPARE(refused.count(), 1);
    QCOMPARE(workbook.undoStack()->count(), steps);
    // Even the unlocked cell (0, 0) is left unchanged, so no part of the paste is applied.
    QCOMPARE(workbook.value(0, 0, 0), CellValue{});
    QVERIFY(!workbook.formatParts(0, 0, 0).font.bold);
}

// QTEST_MAIN builds the QApplication that the clipboard and the shown widgets need, then runs
// every private slot.
QTEST_MAIN(TestGridExtras)
#include "tst_gridextras.moc"
