// The spreadsheet window's sheets (insert, delete, hide, unhide) and outline groups: the
// ribbon's commands as undoable steps, the sheet tabs, and what is saved, read back by our
// reader and by LibreOffice.
#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QAction>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QXmlStreamReader>
#include <QtTest>

using spreadsheet::CellError;
using spreadsheet::CellType;
using spreadsheet::DefinedName;
using spreadsheet::SheetState;
using spreadsheet::Workbook;

namespace {

// Sheet1 reads Sheet2 and Sheet3; Sheet2 has a comment; names of the workbook and of
// Sheet2 and Sheet3 refer to them.
QByteArray ThreeSheets()
{
    // Starts with one sheet; the two inserts give Sheet1, Sheet2 and Sheet3 at indices 0, 1 and 2,
    // which is the layout every test below starts from.
    Workbook workbook;
    workbook.insertSheet(1);
    workbook.insertSheet(2);
    // Arguments are sheet, row, column, text, so (0, 1, 0) is Sheet1!A2 and (2, 0, 1) is
    // Sheet3!B1.
    workbook.setCellInput(0, 0, 0, QStringLiteral("1"));
    workbook.setCellInput(0, 1, 0, QStringLiteral("=Sheet2!A1*2"));
    workbook.setCellInput(0, 2, 0, QStringLiteral("=Sheet3!B1+1"));
    // With Sheet2!A1 = 21 and Sheet3!B1 = 5, Sheet1!A2 evaluates to 21*2 = 42 and Sheet1!A3 to 5+1
    // = 6.
    workbook.setCellInput(1, 0, 0, QStringLiteral("21"));
    workbook.setCellInput(2, 0, 1, QStringLiteral("5"));
    workbook.setComment(1, 0, 0, QStringLiteral("Tester"), {QStringLiteral("Data"), {}});
    // The third field is the scope: -1 for the whole workbook, otherwise a sheet index, so Local
    // belongs to Sheet2 and Mine to Sheet3; Names() prints it after the '@'.
    workbook.setDefinedName({QStringLiteral("Total"), QStringLiteral("Sheet2!$A$1"), -1, false});
    workbook.setDefinedName({QStringLiteral("Local"), QStringLiteral("Sheet2!$A$1"), 1, false});
    workbook.setDefinedName({QStringLiteral("Mine"), QStringLiteral("Sheet3!$B$1"), 2, false});
    // The results 42 and 6 are stored as cached values, so the saved file carries them next to the
    // formulas.
    workbook.setCachedValue(0, 1, 0, spreadsheet::CellValue::fromNumber(42));
    workbook.setCachedValue(0, 2, 0, spreadsheet::CellValue::fromNumber(6));
    return SaveToXlsxData(workbook);
}

// Lists every sheet in workbook order, hidden ones included, unlike TabNames, which shows only
// what has a tab.
QStringList SheetNames(const Workbook& workbook)
{
    QStringList names;
    for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet)
        names << workbook.sheet(sheet).name();
    return names;
}

QStringList TabNames(const TExcelFrm& window)
{
    // The tab bar is looked up by its object name; a hidden sheet has no tab here, as the hide
    // test shows.
    const auto* tabs = window.sheet()->findChild<QTabBar*>(QStringLiteral("SheetTabs"));
    QStringList names;
    for (int tab = 0; tab < tabs->count(); ++tab)
        names << tabs->tabText(tab);
    return names;
}

// The names as "Name@sheet=formula", in order.
QStringList Names(const Workbook& workbook)
{
    // For example "Local@1=Sheet2!$A$1" for the name scoped to Sheet2.
    QStringList names;
    for (const DefinedName& name : workbook.definedNames())
        names << QStringLiteral("%1@%2=%3").arg(name.name).arg(name.sheet).arg(name.formula);
    return names;
}

// What LibreOffice reads of a saved workbook: each sheet's name, whether it is shown, and
// its values as CSV rows.
struct OfficeSheet {
    QString name;
    bool shown = true;
    std::vector<QStringList> rows;
};

// Converts twice into the same folder: the fods output gives sheet names and visibility, the CSV
// output gives the values; both runs use one profile folder under `folder`.
QList<OfficeSheet> ReadWithLibreOffice(const QString& xlsx, const QString& folder)
{
    const QString profile = folder + QStringLiteral("/profile");
    ConvertWithLibreOffice({xlsx}, QStringLiteral("fods"), folder, profile);
    // Each sheet to its own file "<name>-<sheet>.csv".
    ConvertWithLibreOffice({xlsx}, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                           folder, profile);
    // For ".../Inserted.xlsx" the base is folder + "/Inserted", so the files read are
    // "Inserted.fods" and "Inserted-Sheet4.csv" and so on.
    const QString base = folder + u'/' + QFileInfo(xlsx).completeBaseName();
    QFile fods(base + QStringLiteral(".fods"));
    // With no fods output the list is empty, and the callers' size comparisons fail.
    if (!fods.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(fods.readAll());
    // Holds the names of table styles whose table-properties say table:display="false"; `style`
    // remembers the last style:style opened, since its properties element is its child.
    QSet<QString> hiddenStyles;
    QString style;
    QList<OfficeSheet> sheets;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // This assumes the styles come before the tables in the document, so each table's style is
        // already classified when the table is met.
        if (xml.qualifiedName() == u"style:style")
            style = xml.attributes().value(QStringLiteral("style:name")).toString();
        else if (xml.qualifiedName() == u"style:table-properties" && xml.attributes().value(QStringLiteral("table:display")) == u"false")
            hiddenStyles.insert(style);
        else if (xml.qualifiedName() == u"table:table") {
            // One entry per table:table element, in document order, so the list index matches the
            // sheet order.
            OfficeSheet& sheet = sheets.emplace_back();
            sheet.name = xml.attributes().value(QStringLiteral("table:name")).toString();
            // A sheet counts as shown unless its table style was found among the hidden ones.
            sheet.shown = !hiddenStyles.contains(xml.attributes().value(QStringLiteral("table:style-name")).toString());
            QFile csv(base + u'-' + sheet.name + QStringLiteral(".csv"));
            // If the sheet's CSV is missing, `rows` stays empty and a test's rows.at() lookup
            // fails.
            if (csv.open(QIODevice::ReadOnly))
                sheet.rows = ParseCsv(QString::fromUtf8(csv.readAll()));
        }
    }
    return sheets;
}

// The outline groups LibreOffice reads: the depth of each row's and column's group in
// the first sheet, as "row 2: 1" lines for the grouped ones.
QStringList OfficeGroups(const QString& xlsx, const QString& folder)
{
    // Only the first sheet is read: the loop stops at the first table:table end tag.
    ConvertWithLibreOffice({xlsx}, QStringLiteral("fods"), folder, folder + QStringLiteral("/profile"));
    QFile fods(folder + u'/' + QFileInfo(xlsx).completeBaseName() + QStringLiteral(".fods"));
    if (!fods.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(fods.readAll());
    QStringList groups;
    // The depths count the group elements currently open; row and column are the zero-based
    // positions of the next row or column element.
    int rowDepth = 0, columnDepth = 0, row = 0, column = 0;
    // LibreOffice may write a run of identical rows or columns as one element with a repeat count;
    // a missing attribute means a single one.
    const auto repeated = [&](const char* name) {
        const QStringView count = xml.attributes().value(QLatin1String(name));
        return count.isEmpty() ? 1 : count.toInt();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (token == QXmlStreamReader::EndElement && name == u"table:table")
            break;
        // A bool converts to 0 or 1, so only a closing group element of the matching kind lowers
        // its depth.
        if (token == QXmlStreamReader::EndElement) {
            rowDepth -= name == u"table:table-row-group";
            columnDepth -= name == u"table:table-column-group";
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Same trick on opening: entering a row group raises rowDepth by one.
        rowDepth += name == u"table:table-row-group";
        columnDepth += name == u"table:table-column-group";
        if (name == u"table:table-row" || name == u"table:table-column") {
            const bool isRow = name == u"table:table-row";
            int& at = isRow ? row : column;
            const int count = repeated(isRow ? "table:number-rows-repeated" : "table:number-columns-repeated");
            const int depth = isRow ? rowDepth : columnDepth;
            // Each repeated position gets its own line, but only within the first 20 and only if
            // grouped; for example, a row element at position 2 with count 2 inside two groups
            // gives "row 3: 2" and "row 4: 2".
            for (int i = 0; i < count && depth > 0 && at + i < 20; ++i)
                groups << QStringLiteral("%1 %2: %3").arg(isRow ? u"row" : u"column").arg(at + i + 1).arg(depth);
            // Advances even for ungrouped elements, so the positions stay in step with the sheet;
            // columns come first in the document, hence the column lines precede the row lines.
            at += count;
        }
    }
    return groups;
}

} // namespace

// Each test writes its workbook to m_path, opens it in a window whose prompts are answered from
// members, and saves under m_savedPath.
class ExcelFrmSheetsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TExcelFrm> OpenWindow(const QByteArray& xlsx)
    {
        QFile file(m_path);
        // Returns null if the bytes could not all be written, which the callers' QVERIFY(window)
        // catches.
        if (!file.open(QIODevice::WriteOnly) || file.write(xlsx) != xlsx.size())
            return nullptr;
        file.close();
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        window->LoadWorkbook(m_path);
        // The save prompt always answers with m_savedPath, so no dialog is needed.
        window->askForPath = [this](bool, const QString&) { return m_savedPath; };
        // Records the names offered for unhiding and answers with m_chosen, which init() clears
        // before each test.
        window->askForHiddenSheet = [this](const QStringList& names) -> std::optional<int> {
            m_offered = names;
            return m_chosen;
        };
        return window;
    }


    // Saves the window's workbook as `name` and reads it back with our reader.
    std::unique_ptr<Workbook> SaveAndReload(TExcelFrm& window, const QString& name)
    {
        // Set before saving because the askForPath hook answers with it; LibreOffice later reads
        // the same file.
        m_savedPath = m_dir.filePath(name);
        return SaveAs(window, m_savedPath);
    }

    QTemporaryDir m_dir;
    // Initialised from m_dir, which is declared just above and so is constructed first; swapping
    // the two declarations would read an unbuilt directory.
    QString m_path = m_dir.filePath(QStringLiteral("Book.xlsx"));
    QString m_savedPath;
    RecordingMessageBoxes m_boxes;
    QStringList m_offered;
    std::optional<int> m_chosen;

private slots:
    // QtTest runs init() before each test function, so message boxes and unhide answers from one
    // test do not reach the next.
    void init()
    {
        m_boxes = {};
        m_offered.clear();
        m_chosen.reset();
    }

    // A new sheet goes before the current one, with the first free name; the names local to
    // the sheets after it follow them; the tabs show it; undo takes it out.
    void insertSheetBeforeTheCurrentOne()
    {
        // With Sheet2 current, the new sheet lands at index 1 and takes Sheet4, the first name not
        // in use.
        const auto window = OpenWindow(ThreeSheets());
        QVERIFY(window);
        window->sheet()->showSheet(1);
        Run(*window, "InsertSheet");
        // No message box means the command was not refused.
        QCOMPARE(m_boxes.shown.size(), 0);
        const QStringList inserted{"Sheet1", "Sheet4", "Sheet2", "Sheet3"};
        QCOMPARE(SheetNames(Book(*window)), inserted);
        QCOMPARE(TabNames(*window), inserted);
        QCOMPARE(window->sheet()->currentSheet(), 1);
        // The scopes of the sheets after the new one move up by one (1 to 2, 2 to 3); the
        // workbook-wide -1 stays, and the formulas keep the sheet names.
        QCOMPARE(Names(Book(*window)), (QStringList{"Total@-1=Sheet2!$A$1", "Local@2=Sheet2!$A$1", "Mine@3=Sheet3!$B$1"}));

        // After undo the scopes are back at 1 and 2; redo restores the insert so the rest of the
        // test sees it.
        Book(*window).undoStack()->undo();
        QCOMPARE(TabNames(*window), (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
        QCOMPARE(Names(Book(*window)), (QStringList{"Total@-1=Sheet2!$A$1", "Local@1=Sheet2!$A$1", "Mine@2=Sheet3!$B$1"}));
        Book(*window).undoStack()->redo();
        // Sheet4 is index 1 and Sheet2 now index 2; its A1 reads 21 + 5 = 26.
        Book(*window).setCellInput(1, 0, 0, QStringLiteral("=Sheet2!A1+Sheet3!B1"));
        QCOMPARE(Book(*window).value(1, 0, 0), spreadsheet::CellValue::fromNumber(26));

        const auto reloaded = SaveAndReload(*window, QStringLiteral("Inserted.xlsx"));
        QCOMPARE(SheetNames(*reloaded), inserted);
        QCOMPARE(Names(*reloaded), Names(Book(*window)));
        QCOMPARE(reloaded->formula(1, 0, 0), QStringLiteral("Sheet2!A1+Sheet3!B1"));
        // Sheet1!A2 still gives 42 after the reload, and Sheet2's comment is found at its new
        // index 2.
        QCOMPARE(reloaded->value(0, 1, 0), spreadsheet::CellValue::fromNumber(42));
        QCOMPARE(reloaded->sheet(2).comments().size(), std::size_t(1));

        const QList<OfficeSheet> office = ReadWithLibreOffice(m_savedPath, m_dir.filePath(QStringLiteral("lo-insert")));
        QCOMPARE(office.size(), 4);
        for (int sheet = 0; sheet < 4; ++sheet)
            QCOMPARE(office[sheet].name, inserted[sheet]);
        // office[1] is Sheet4, whose A1 shows 26; office[0] row 1 is Sheet1!A2, which shows 42.
        QCOMPARE(office[1].rows.at(0).at(0), QStringLiteral("26"));
        QCOMPARE(office[0].rows.at(1).at(0), QStringLiteral("42"));
    }

    // Deleting a sheet: formulas and names that read it get #REF! in its place, its own
    // names go, those of later sheets follow; its parts leave the file.
    void deleteSheetMakesReferencesErrors()
    {
        const auto window = OpenWindow(ThreeSheets());
        QVERIFY(window);
        // Sheet2 is current, so the delete removes index 1; afterwards index 1 is Sheet3.
        window->sheet()->showSheet(1);
        Run(*window, "DeleteSheet");
        QCOMPARE(m_boxes.shown.size(), 0);
        Workbook& book = Book(*window);
        QCOMPARE(TabNames(*window), (QStringList{"Sheet1", "Sheet3"}));
        QCOMPARE(window->sheet()->currentSheet(), 1);
        // The reference to the deleted sheet becomes #REF!, while A3, which reads Sheet3, still
        // gives 6.
        QCOMPARE(book.formula(0, 1, 0), QStringLiteral("#REF!A1*2"));
        QCOMPARE(book.value(0, 1, 0), spreadsheet::CellValue::fromError(CellError::Ref));
        QCOMPARE(book.value(0, 2, 0), spreadsheet::CellValue::fromNumber(6));
        // Total now points at #REF!, Local went with its sheet, and Mine's scope drops from 2 to
        // 1.
        QCOMPARE(Names(book), (QStringList{"Total@-1=#REF!$A$1", "Mine@1=Sheet3!$B$1"}));

        // Undo brings back the sheet, the formula text and the computed 42.
        book.undoStack()->undo();
        QCOMPARE(TabNames(*window), (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
        QCOMPARE(book.formula(0, 1, 0), QStringLiteral("Sheet2!A1*2"));
        QCOMPARE(book.value(0, 1, 0), spreadsheet::CellValue::fromNumber(42));
        book.undoStack()->redo();

        const auto reloaded = SaveAndReload(*window, QStringLiteral("Deleted.xlsx"));
        QCOMPARE(SheetNames(*reloaded), (QStringList{"Sheet1", "Sheet3"}));
        QCOMPARE(Names(*reloaded), Names(book));
        QCOMPARE(reloaded->formula(0, 1, 0), QStringLiteral("#REF!A1*2"));
        // The result is the error, saved with the formula.
        QCOMPARE(reloaded->value(0, 1, 0), spreadsheet::CellValue::fromError(CellError::Ref));
        // Beyond the missing parts, the content types and the workbook relationships must not name
        // sheet2.xml either.
        QFile saved(m_savedPath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const spreadsheet::ZipReader zip(saved.readAll());
        QVERIFY(!zip.contains(QStringLiteral("xl/worksheets/sheet2.xml")));
        QVERIFY(!zip.contains(QStringLiteral("xl/comments1.xml")));
        QVERIFY(!zip.read(QStringLiteral("[Content_Types].xml")).contains("sheet2.xml"));
        QVERIFY(!zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("sheet2.xml"));

        const QList<OfficeSheet> office = ReadWithLibreOffice(m_savedPath, m_dir.filePath(QStringLiteral("lo-delete")));
        QCOMPARE(office.size(), 2);
        QCOMPARE(office[0].name, QStringLiteral("Sheet1"));
        QCOMPARE(office[1].name, QStringLiteral("Sheet3"));
        // LibreOffice reads "#REF!A1" as an unknown name: an error all the same.
        QVERIFY2(office[0].rows.at(1).at(0).startsWith(u'#'), qPrintable(office[0].rows.at(1).at(0)));
        // Sheet1!A3 reads Sheet3, which survived, so LibreOffice shows 6.
        QCOMPARE(office[0].rows.at(2).at(0), QStringLiteral("6"));
    }

    // Hiding takes the sheet's tab away and shows a visible one; Unhide Sheet... offers the
    // hidden sheets and shows the chosen one. Saved as hidden, LibreOffice keeps it hidden.
    void hideAndUnhideSheet()
    {
        const auto window = OpenWindow(ThreeSheets());
        QVERIFY(window);
        // Unhide is disabled while no sheet is hidden.
        QVERIFY(!window->ribbon()->action("UnhideSheet")->isEnabled());
        window->sheet()->showSheet(1);
        Run(*window, "HideSheet");
        QCOMPARE(TabNames(*window), (QStringList{"Sheet1", "Sheet3"}));
        // The current sheet moves from the hidden index 1 to index 2 (Sheet3); indices stay
        // workbook indices although only two tabs remain.
        QCOMPARE(window->sheet()->currentSheet(), 2);
        QCOMPARE(Book(*window).sheet(1).state(), SheetState::Hidden);

        const auto reloaded = SaveAndReload(*window, QStringLiteral("Hidden.xlsx"));
        QCOMPARE(reloaded->sheet(1).state(), SheetState::Hidden);
        // The hidden sheet still feeds Sheet1!A2, giving 42.
        QCOMPARE(reloaded->value(0, 1, 0), spreadsheet::CellValue::fromNumber(42));
        const QList<OfficeSheet> office = ReadWithLibreOffice(m_savedPath, m_dir.filePath(QStringLiteral("lo-hide")));
        QCOMPARE(office.size(), 3);
        QVERIFY(office[0].shown);
        // LibreOffice keeps Sheet2 in its place but not shown.
        QVERIFY(!office[1].shown);
        QCOMPARE(office[1].name, QStringLiteral("Sheet2"));

        // The answer is an index into the offered list, so 0 picks Sheet2, the only hidden sheet,
        // and makes it current.
        m_chosen = 0;
        Run(*window, "UnhideSheet");
        QCOMPARE(m_offered, QStringList{"Sheet2"});
        QCOMPARE(TabNames(*window), (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
        QCOMPARE(window->sheet()->currentSheet(), 1);
        // Undoing the unhide hides Sheet2 again.
        Book(*window).undoStack()->undo();
        QCOMPARE(Book(*window).sheet(1).state(), SheetState::Hidden);
    }

    // What may not be done is refused with a reason and changes nothing.
    void refusals_data()
    {
        // Each row names the command, whether the workbook is protected, and whether Sheet3 is
        // also hidden, leaving Sheet1 as the only visible sheet.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("onlyOneVisible");
        QTest::newRow("insert, protected") << "insert" << true << false;
        QTest::newRow("delete, protected") << "delete" << true << false;
        QTest::newRow("hide, protected") << "hide" << true << false;
        QTest::newRow("unhide, protected") << "unhide" << true << false;
        QTest::newRow("delete the last visible") << "delete" << false << true;
        QTest::newRow("hide the last visible") << "hide" << false << true;
    }
    // Works on a Workbook directly, without a window; each command must throw SpreadsheetError.
    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(bool, protect);
        QFETCH(bool, onlyOneVisible);
        Workbook workbook;
        LoadFromXlsxData(workbook, ThreeSheets(), QStringLiteral("Book.xlsx"));
        // Sheet2 is always hidden, so "unhide" has a hidden sheet to act on.
        workbook.setSheetHidden(1, true);
        if (onlyOneVisible)
            workbook.setSheetHidden(2, true);
        if (protect)
            workbook.protectWorkbook({});
        const QStringList names = SheetNames(workbook);
        const int steps = workbook.undoStack()->count();
        // Maps each row's command text to the one call it tries, all on Sheet1 except unhide on
        // Sheet2.
        const std::map<QString, std::function<void()>> commands{
            {"insert", [&] { workbook.insertSheet(0); }},
            {"delete", [&] { workbook.deleteSheet(0); }},
            {"hide", [&] { workbook.setSheetHidden(0, true); }},
            {"unhide", [&] { workbook.setSheetHidden(1, false); }},
        };
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError, commands.at(command)());
        QCOMPARE(SheetNames(workbook), names);
        QCOMPARE(workbook.sheet(0).state(), SheetState::Visible);
        QCOMPARE(workbook.sheet(1).state(), SheetState::Hidden);
        // An unchanged undo count shows that the refused command pushed no step.
        QCOMPARE(workbook.undoStack()->count(), steps);
    }

    // Group raises the selection's outline level by one, up to 7; Ungroup lowers it. The
    // levels are saved and read back by our reader and LibreOffice.
    void groupRowsAndColumns()
    {
        const auto window = OpenWindow(ThreeSheets());
        QVERIFY(window);
        spreadsheet::SheetGrid& grid = *window->sheet()->grid();
        // The rectangle is top row, left column, bottom row, right column, so rows 2 to 5 and
        // columns B and C go to level 1.
        grid.selectRange({1, 1, 4, 2}, 1, 1);   // B2:C5
        Run(*window, "GroupRows");
        Run(*window, "GroupColumns");
        // B3:B4 raises rows 3 and 4 to level 2 and column B to 2; the ungroup then brings column B
        // back to 1.
        grid.selectRange({2, 1, 3, 1}, 2, 1);   // B3:B4
        Run(*window, "GroupRows");
        Run(*window, "GroupColumns");
        Run(*window, "UngroupColumns");
        QCOMPARE(m_boxes.shown.size(), 0);
        const Workbook& book = Book(*window);
        QCOMPARE(book.sheet(0).row(1)->outlineLevel, 1);
        QCOMPARE(book.sheet(0).row(2)->outlineLevel, 2);
        QCOMPARE(book.sheet(0).row(1)->cells.size(), std::size_t(1));   // A2 kept its formula
        // With B and C both at level 1 the columns are held as one range, first 1 and last 2.
        QCOMPARE(book.sheet(0).columns().size(), std::size_t(1));
        QCOMPARE(book.sheet(0).columns()[0].first, 1);
        QCOMPARE(book.sheet(0).columns()[0].last, 2);
        QCOMPARE(book.sheet(0).columns()[0].outlineLevel, 1);

        const auto reloaded = SaveAndReload(*window, QStringLiteral("Grouped.xlsx"));
        // A row missing on either side counts as level 0, so only the levels are compared, over
        // rows 1 to 6.
        for (int row = 0; row < 6; ++row) {
            const spreadsheet::Row* saved = reloaded->sheet(0).row(row);
            QCOMPARE(saved ? saved->outlineLevel : 0, book.sheet(0).row(row) ? book.sheet(0).row(row)->outlineLevel : 0);
        }
        QCOMPARE(reloaded->sheet(0).columns(), book.sheet(0).columns());
        QCOMPARE(reloaded->value(0, 1, 0), spreadsheet::CellValue::fromNumber(42));
        // The same levels in one-based numbering: columns B and C at 1, rows 2 and 5 at 1, rows 3
        // and 4 at 2.
        QCOMPARE(OfficeGroups(m_savedPath, m_dir.filePath(QStringLiteral("lo-group"))),
                 (QStringList{"column 2: 1", "column 3: 1", "row 2: 1", "row 3: 2", "row 4: 2", "row 5: 1"}));

        // Undo reverts the ungroup, putting column B back at level 2.
        Book(*window).undoStack()->undo();
        QCOMPARE(Book(*window).sheet(0).columns()[0].outlineLevel, 2);
        // Five more calls raise column B from 2 to 7.
        for (int level = 2; level < 7; ++level)
            Book(*window).groupColumns(0, 1, 1, true);
        QCOMPARE(Book(*window).sheet(0).columns()[0].outlineLevel, 7);
        // Selects B1 alone; grouping past level 7 is refused with one message box and the level
        // stays 7.
        grid.selectRange({0, 1, 0, 1}, 0, 1);
        Run(*window, "GroupColumns");
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(Book(*window).sheet(0).columns()[0].outlineLevel, 7);
    }
};

// Generates main() for this test class; the moc include follows because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(ExcelFrmSheetsTest)
#include "tst_excelfrm_sheets.moc"
