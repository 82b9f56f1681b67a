// Printing and page layout in the spreadsheet window: the page setup, print area, titles
// and breaks set through the ribbon, saved, and read back by our reader and by
// LibreOffice; the layout of a sheet on pages; printing to a PDF file.
#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/PageLayout.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/PageSetupFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QPdfDocument>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QXmlStreamReader>
#include <QtTest>

using spreadsheet::CellRange;
using spreadsheet::PageSetup;
using spreadsheet::Workbook;

namespace {

// The first worksheet's part inside the package. SheetXml output replaces it, and saved packages
// are read back from it.
const QString kWorksheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

// A worksheet of `rows` rows and `columns` columns of numbers, rows in `hidden` (1-based)
// hidden, `after` following its cells (page setup, breaks).
QByteArray SheetXml(int rows, int columns, const QList<int>& hidden = {}, const QByteArray& after = {})
{
    // Each cell holds its own row number: with 2 columns, row 3 gets A3 and B3, both 3. Rows
    // listed in hidden carry hidden="1". `after` goes after sheetData and before the closing tag,
    // where page setup and breaks belong.
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                     R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetData>)";
    for (int row = 1; row <= rows; ++row) {
        xml += "<row r=\"" + QByteArray::number(row) + (hidden.contains(row) ? "\" hidden=\"1\">" : "\">");
        for (int column = 0; column < columns; ++column)
            xml += "<c r=\"" + spreadsheet::CellReference(row - 1, column).toLatin1() + "\"><v>" + QByteArray::number(row) + "</v></c>";
        xml += "</row>";
    }
    return xml + "</sheetData>" + after + "</worksheet>";
}

// The blank workbook with that sheet and `names` as its defined names.
QByteArray WorkbookXlsx(const QByteArray& sheet, const QByteArray& names = {})
{
    // Only the worksheet is replaced unless names are given. Then workbook.xml is replaced too,
    // with one sheet, Sheet1, and the names inside definedNames.
    std::map<QString, QByteArray> parts{{kWorksheetPart, sheet}};
    if (!names.isEmpty()) {
        parts[QStringLiteral("xl/workbook.xml")] =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
            R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets><definedNames>)" + names
            + R"(</definedNames><calcPr calcId="191029"/></workbook>)";
    }
    // Every other part of the package comes unchanged from the blank workbook.
    return spreadsheet::ReplaceZipParts(spreadsheet::BlankXlsx(), parts);
}

// Runs of consecutive numbers, 1-based: "1-45,47".
QString Runs(const std::vector<int>& indexes, const std::function<QString(int)>& name)
{
    QStringList runs;
    // i starts a run, and j walks to its end for as long as each next index is one more. With name
    // row + 1, {0, 1, 2, 4} gives "1-3,5". A run of one is a single name, and no indexes give "".
    for (std::size_t i = 0; i < indexes.size();) {
        std::size_t j = i;
        while (j + 1 < indexes.size() && indexes[j + 1] == indexes[j] + 1)
            ++j;
        runs << (i == j ? name(indexes[i]) : name(indexes[i]) + u'-' + name(indexes[j]));
        i = j + 1;
    }
    return runs.join(u',');
}

// The pages as "rows;columns | ...": "1-45;A-J | 46-60;A-J".
QString Pages(const spreadsheet::PrintLayout& layout)
{
    QStringList pages;
    // One entry per page, rows then columns: rows {0..44} with columns {0..9} give "1-45;A-J". A
    // layout with no pages gives "".
    for (const spreadsheet::PrintedPage& page : layout.pages)
        pages << Runs(page.rows, [](int row) { return QString::number(row + 1); }) + u';'
                     + Runs(page.columns, spreadsheet::ColumnName);
    return pages.join(QStringLiteral(" | "));
}

// The page layout LibreOffice reads from a workbook: each page layout's properties, the
// first table's print ranges, and the rows and columns whose style breaks a page before
// them.
struct OfficeLayout {
    // Properties keyed by their qualified ODF names, such as "fo:page-width".
    std::map<QString, QString> page;  // of the page layout in use
    QString printRanges;
    // Zero-based indexes of the row or column a page break comes before, in document order.
    QList<int> rowBreaks, columnBreaks;
    int headerRows = 0;               // rows repeated on each page
};

OfficeLayout LayoutFromLibreOffice(const QString& xlsx, const QString& outputFolder, const QString& profile)
{
    // LibreOfficeFods converts the file. An empty result returns a layout with nothing in it, so
    // the caller's comparisons fail instead of the parse running on nothing.
    const QString fods = LibreOfficeFods(xlsx, outputFolder, profile);
    OfficeLayout layout;
    if (fods.isEmpty())
        return layout;
    // The first table's page layout is found through a chain that is read in pieces. Table style
    // leads to master page (tableStyles), master page to page layout (masterPages), and page
    // layout to properties (pageLayouts). The chain is resolved only after the whole document is
    // read.
    std::map<QString, std::map<QString, QString>> pageLayouts;
    std::set<QString> breakingStyles;
    // style and pageLayout hold the name of the last style or page layout seen. The properties
    // elements nested inside them are filed under that name.
    QString style, pageLayout, tableMasterPage, masterLayout;
    std::map<QString, QString> masterPages;   // master page -> page layout
    std::map<QString, QString> tableStyles;   // table style -> master page
    QXmlStreamReader xml(fods);
    // row and column count the first table's rows and columns, repeats included, so each recorded
    // break is the index of the row or column the break comes before.
    int tables = 0, row = 0, column = 0, inHeaderRows = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (token == QXmlStreamReader::EndElement && name == u"table:table-header-rows")
            inHeaderRows = 0;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto value = [&](const char* attribute) { return attributes.value(QLatin1String(attribute)).toString(); };
        // One row element may stand for several rows; a missing or zero count means one.
        const int repeated = std::max(1, value("table:number-rows-repeated").toInt());
        if (name == u"style:page-layout") {
            pageLayout = value("style:name");
        } else if (name == u"style:page-layout-properties") {
            for (const QXmlStreamAttribute& attribute : attributes)
                pageLayouts[pageLayout][attribute.qualifiedName().toString()] = attribute.value().toString();
        } else if (name == u"style:master-page") {
            masterPages[value("style:name")] = value("style:page-layout-name");
        } else if (name == u"style:style") {
            style = value("style:name");
            if (!value("style:master-page-name").isEmpty())
                tableStyles[style] = value("style:master-page-name");
        } else if ((name == u"style:table-row-properties" || name == u"style:table-column-properties")
                   && value("fo:break-before") == u"page") {
            breakingStyles.insert(style);
        } else if (name == u"table:table" && ++tables == 1) {
            layout.printRanges = value("table:print-ranges");
            tableMasterPage = tableStyles[value("table:style-name")];
        } else if (name == u"table:table-header-rows" && tables == 1) {
            // Set while the first table's header rows are open, and cleared at their end element
            // above.
            inHeaderRows = 1;
        } else if (name == u"table:table-column" && tables == 1) {
            // A repeated column group with a breaking style records one break, at its first
            // column, and then advances by the whole group.
            const int count = std::max(1, value("table:number-columns-repeated").toInt());
            if (breakingStyles.count(value("table:style-name")))
                layout.columnBreaks << column;
            column += count;
        } else if (name == u"table:table-row" && tables == 1) {
            if (breakingStyles.count(value("table:style-name")))
                layout.rowBreaks << row;
            // Repeated header rows all count: a header row repeated twice adds 2.
            layout.headerRows += inHeaderRows ? repeated : 0;
            row += repeated;
        }
    }
    // Each lookup with [] gives an empty entry where a link is missing, so a broken chain leaves
    // page empty instead of failing.
    layout.page = pageLayouts[masterPages[tableMasterPage]];
    return layout;
}

} // namespace

// Each test opens its own window or builds its own workbook. The members below are shared, and
// init clears the message boxes and the PDF file before each test.
class ExcelFrmPrintTest : public QObject {
    Q_OBJECT

    // A window on a workbook of its own: `rows` rows of "Row n" in A, n in B and C, the
    // first row the headings.
    std::unique_ptr<TExcelFrm> OpenWindow(int rows = 60)
    {
        // Row 0 holds only "Heading" in A. Row index r holds "Row r+1", r+1 and (r+1) * 10, so
        // index 47 is "Row 48", 48 and 480, which printsToPdf looks for.
        Workbook workbook;
        workbook.setCellInput(0, 0, 0, QStringLiteral("Heading"));
        for (int row = 1; row < rows; ++row) {
            workbook.setCellInput(0, row, 0, QStringLiteral("Row %1").arg(row + 1));
            workbook.setCellInput(0, row, 1, QString::number(row + 1));
            workbook.setCellInput(0, row, 2, QString::number((row + 1) * 10));
        }
        SaveToFile(workbook, m_path);
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        window->LoadWorkbook(m_path);
        // The path hook returns m_chosenPath, so a test sets it before Save As. The printer hook
        // sends the output to m_pdf as a PDF and accepts.
        window->askForPath = [this](bool, const QString&) { return m_chosenPath; };
        window->askForPrinter = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_pdf);
            return true;
        };
        window->show();
        return window;
    }

    // The page setup of the first sheet of whatever workbook the window has open at that moment.
    static const PageSetup& SetupOf(const TExcelFrm& window) { return window.sheet()->workbook().sheet(0).pageSetup(); }

    QTemporaryDir m_dir;
    // Declared after m_dir, so the folder exists when these paths are made inside it.
    QString m_path = m_dir.filePath(QStringLiteral("Data.xlsx"));
    QString m_pdf = m_dir.filePath(QStringLiteral("Data.pdf"));
    QString m_chosenPath;
    RecordingMessageBoxes m_boxes;

private slots:
    void init()
    {
        m_boxes = {};
        // Removing the PDF keeps a test from passing on a file that an earlier test printed.
        QFile::remove(m_pdf);
    }

    // Every command of the Page Layout tab, each one undoable step; saved, read back by
    // our reader and by LibreOffice.
    void pageLayoutIsSavedAsApplied()
    {
        const auto window = OpenWindow();
        Workbook& workbook = window->sheet()->workbook();
        Choose(*window, "Margins", "Wide");
        Choose(*window, "Orientation", "Landscape");
        Choose(*window, "PaperSize", "A4");
        // Select takes top row, left column, bottom row and right column, zero-based. So 0, 0, 39,
        // 2 is A1:C40, the print area checked below as $A$1:$C$40.
        Select(*window, 0, 0, 39, 2);
        window->ribbon()->action("SetPrintArea")->trigger();
        // A1:B1 makes the first row the titles: PrintTitles{0, 0, -1, -1} below, with no title
        // columns.
        Select(*window, 0, 0, 0, 1);
        window->ribbon()->action("PrintTitles")->trigger();
        Select(*window, 20, 2, 20, 2);   // C21: breaks above row 21 and left of column C
        window->ribbon()->action("InsertPageBreak")->trigger();
        Select(*window, 30, 0, 30, 0);   // A31: above row 31 only
        window->ribbon()->action("InsertPageBreak")->trigger();
        Select(*window, 10, 0, 10, 0);   // A11: inserted, then removed again
        window->ribbon()->action("InsertPageBreak")->trigger();
        window->ribbon()->action("RemovePageBreak")->trigger();
        // Nine steps: three choices, the print area, the titles, three inserted breaks, and the
        // removal. The removal is a step of its own although it undoes an insert.
        QCOMPARE(workbook.undoStack()->count(), 9);

        PageSetup expected;
        // Margins come in the order left, right, top, bottom, header, footer, as the pageMargins
        // attributes in fileSettingsArePatchedInPlace show. Wide gives 1 on every side and 0.5 for
        // header and footer.
        expected.margins = {1, 1, 1, 1, 0.5, 0.5};
        expected.landscape = true;
        // The paper size number saved for the A4 chosen above.
        expected.paperSize = 9;
        // C21 gives row break 20 and column break 2. A31 gives row 30 only, since no break lies
        // left of column A. A11's break was removed again.
        expected.rowBreaks = {20, 30};
        expected.columnBreaks = {2};
        QCOMPARE(SetupOf(*window), expected);

        // Read by the path hook when Save As asks where to save.
        m_chosenPath = m_dir.filePath(QStringLiteral("Layout.xlsx"));
        window->ribbon()->action("SaveWorkbookAs")->trigger();
        Workbook saved;
        LoadFromFile(saved, m_chosenPath);
        QCOMPARE(saved.sheet(0).pageSetup(), expected);
        QCOMPARE(spreadsheet::PrintArea(saved, 0), (std::vector<CellRange>{{0, 0, 39, 2}}));
        QCOMPARE(spreadsheet::PrintTitlesOf(saved, 0), (spreadsheet::PrintTitles{0, 0, -1, -1}));
        QCOMPARE(saved.definedName(spreadsheet::PrintAreaName, 0)->formula, QStringLiteral("Sheet1!$A$1:$C$40"));

        // LibreOffice gets its own output folder and profile inside the temporary directory.
        OfficeLayout office = LayoutFromLibreOffice(m_chosenPath, m_dir.filePath("lo"), m_dir.filePath("profile"));
        QCOMPARE(office.page["style:print-orientation"], QStringLiteral("landscape"));
        // Landscape swaps the sides, so the page is as wide as A4 is high.
        QCOMPARE(office.page["fo:page-width"], QStringLiteral("11.6929in"));   // A4 turned
        QCOMPARE(office.page["fo:page-height"], QStringLiteral("8.2681in"));
        QCOMPARE(office.page["fo:margin-left"], QStringLiteral("1in"));
        QCOMPARE(office.page["fo:margin-right"], QStringLiteral("1in"));
        // The same print area in LibreOffice's notation.
        QCOMPARE(office.printRanges, QStringLiteral("Sheet1.A1:Sheet1.C40"));
        QCOMPARE(office.rowBreaks, (QList<int>{20, 30}));
        QCOMPARE(office.columnBreaks, (QList<int>{2}));
        // The single title row becomes one repeated header row.
        QCOMPARE(office.headerRows, 1);

        // Undone step by step, the sheet is as it was loaded.
        while (workbook.undoStack()->canUndo())
            window->ribbon()->action("Undo")->trigger();
        QCOMPARE(SetupOf(*window), PageSetup{});
        // The print area and titles were defined names, so undoing them leaves none.
        QVERIFY(workbook.definedNames().empty());
    }

    // Clearing, resetting and the page setup dialog (its hook), which Page Setup, Custom
    // Margins and More Paper Sizes open; cancelling it changes nothing.
    void pageSetupDialogAndClearing()
    {
        const auto window = OpenWindow();
        Workbook& workbook = window->sheet()->workbook();
        PageSetup chosen;
        chosen.fitToPage = true;
        chosen.fitToHeight = 0;
        chosen.printGridLines = chosen.printHeadings = chosen.centerHorizontally = true;
        chosen.paperSize = 8;
        chosen.margins.top = 1.25;
        bool accept = false;
        QList<PageSetup> asked;
        // The hook records the setup it is handed and writes chosen over it only when accept is
        // true; it returns accept.
        window->askForPageSetup = [&](PageSetup& setup) {
            asked << setup;
            if (accept)
                setup = chosen;
            return accept;
        };
        // Refused, so the setup stays the default and no step is made.
        window->ribbon()->action("PageSetup")->trigger();
        QCOMPARE(SetupOf(*window), PageSetup{});
        accept = true;
        window->ribbon()->action("CustomMargins")->trigger();
        QCOMPARE(SetupOf(*window), chosen);
        QCOMPARE(workbook.undoStack()->count(), 1);
        // The hook is handed chosen, the setup now in force, and gives the same values back, which
        // adds no step. asked holds all three calls.
        window->ribbon()->action("MorePaperSizes")->trigger();   // the same again: no step
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.last(), chosen);
        QCOMPARE(workbook.undoStack()->count(), 1);

        // D5 gets breaks above row 5 and left of column D, and then becomes the print area. Reset
        // and Clear take all of it away again.
        Select(*window, 4, 3, 4, 3);
        window->ribbon()->action("InsertPageBreak")->trigger();
        window->ribbon()->action("SetPrintArea")->trigger();
        window->ribbon()->action("ResetPageBreaks")->trigger();
        window->ribbon()->action("ClearPrintArea")->trigger();
        QVERIFY(SetupOf(*window).rowBreaks.empty() && SetupOf(*window).columnBreaks.empty());
        QVERIFY(workbook.definedNames().empty());

        m_chosenPath = m_dir.filePath(QStringLiteral("Fitted.xlsx"));
        window->ribbon()->action("SaveWorkbookAs")->trigger();
        Workbook saved;
        LoadFromFile(saved, m_chosenPath);
        QCOMPARE(saved.sheet(0).pageSetup(), chosen);
        // No message box came up during any of it.
        QVERIFY(m_boxes.shown.isEmpty());
    }

    // The page setup dialog shows every setting it has and gives back what it shows, the
    // breaks it has none of as they were.
    void pageSetupDialogTakesEverySetting()
    {
        PageSetup setup;
        setup.margins = {0.5, 0.6, 1.1, 1.2, 0.2, 0.25};
        setup.landscape = true;
        setup.paperSize = 13;
        setup.scale = 85;
        setup.fitToWidth = 2;
        setup.fitToHeight = 0;
        setup.printHeadings = setup.centerVertically = true;
        setup.rowBreaks = {4};
        // Built from setup, the dialog gives back an equal setup when nothing is changed. That
        // includes rowBreaks, although it has no control for them.
        TPageSetupFrm dialog(setup);
        QCOMPARE(dialog.pageSetup(), setup);
        // Paper size 13 is shown by its name.
        QCOMPARE(dialog.findChild<QComboBox*>("PaperSize")->currentText(), QStringLiteral("B5 (JIS)"));

        dialog.findChild<QRadioButton*>("Portrait")->setChecked(true);
        dialog.findChild<QComboBox*>("PaperSize")->setCurrentText(QStringLiteral("Legal"));
        dialog.findChild<QRadioButton*>("FitTo")->setChecked(true);
        dialog.findChild<QSpinBox*>("FitToHeight")->setValue(3);
        dialog.findChild<QDoubleSpinBox*>("LeftMargin")->setValue(0.9);
        dialog.findChild<QDoubleSpinBox*>("FooterMargin")->setValue(0.4);
        dialog.findChild<QCheckBox*>("PrintGridLines")->setChecked(true);
        dialog.findChild<QCheckBox*>("CenterVertically")->setChecked(false);
        PageSetup expected = setup;
        expected.landscape = false;
        // The number that Legal is given back as.
        expected.paperSize = 5;
        // FitTo turns fitting on, and fitToWidth keeps the 2 it had.
        expected.fitToPage = true;
        expected.fitToHeight = 3;
        expected.margins.left = 0.9;
        expected.margins.footer = 0.4;
        expected.printGridLines = true;
        expected.centerVertically = false;
        QCOMPARE(dialog.pageSetup(), expected);
    }

    // Settings the model refuses, with the reason; nothing changes.
    void badSettingsAreRefused_data()
    {
        QTest::addColumn<std::function<void(Workbook&)>>("change");
        QTest::addColumn<QString>("reason");
        // Each change starts from a default PageSetup, edits one field, and applies it as one step
        // named "Page Setup".
        const auto setup = [](const std::function<void(PageSetup&)>& edit) {
            return std::function<void(Workbook&)>([edit](Workbook& workbook) {
                PageSetup changed;
                edit(changed);
                workbook.setPageSetup(0, changed, QStringLiteral("Page Setup"));
            });
        };
        QTest::newRow("negative margin") << setup([](PageSetup& s) { s.margins.left = -0.1; }) << "Margins cannot be negative.";
        QTest::newRow("scale") << setup([](PageSetup& s) { s.scale = 5; }) << "The scale must be between 10 % and 400 %.";
        // Index 0 is the first row; a break before it is refused.
        QTest::newRow("break at row 1") << setup([](PageSetup& s) { s.rowBreaks = {0}; }) << "A page break lies outside the sheet.";
        QTest::newRow("name") << std::function<void(Workbook&)>([](Workbook& workbook) {
            workbook.setDefinedName({QStringLiteral("1st"), QStringLiteral("Sheet1!$A$1"), 0});
        }) << "\"1st\" is not a valid name.";
        QTest::newRow("sheet") << std::function<void(Workbook&)>([](Workbook& workbook) {
            // localSheetId 3 on a workbook of one sheet.
            workbook.setDefinedName({spreadsheet::PrintAreaName, QStringLiteral("Sheet1!$A$1"), 3});
        }) << "The name \"_xlnm.Print_Area\" is local to a sheet that does not exist.";
    }

    void badSettingsAreRefused()
    {
        QFETCH(std::function<void(Workbook&)>, change);
        QFETCH(QString, reason);
        Workbook workbook;
        // Only SpreadsheetError is caught. QFAIL fails the row when nothing is thrown, and any
        // other exception leaves the function uncaught.
        try {
            change(workbook);
            QFAIL("not refused");
        } catch (const spreadsheet::SpreadsheetError& e) {
            QCOMPARE(e.message(), reason);
        }
        // A refused change leaves no undo step and the default setup.
        QCOMPARE(workbook.undoStack()->count(), 0);
        QCOMPARE(workbook.sheet(0).pageSetup(), PageSetup{});
    }

    // A file's own page setup is read, and saving an edit patches its elements in place:
    // the printer settings' link, the header and footer and other names stay, a break list
    // emptied goes, new elements take their place in the schema's order.
    void fileSettingsArePatchedInPlace()
    {
        // Elements that must survive a save, among them the pageSetup's r:id and the headerFooter
        // text.
        const QByteArray tail = R"(<printOptions gridLines="1"/>)"
                                R"(<pageMargins left="0.5" right="0.5" top="1" bottom="1" header="0.4" footer="0.4"/>)"
                                R"(<pageSetup paperSize="9" scale="80" orientation="portrait" r:id="rId9"/>)"
                                R"(<headerFooter><oddHeader>&amp;CKept</oddHeader></headerFooter>)"
                                R"(<rowBreaks count="1" manualBreakCount="1"><brk id="5" max="16383" man="1"/></rowBreaks>)";
        // Two names: a user's name with a comment attribute, and the sheet's print area, which is
        // removed below.
        const QByteArray names = R"(<definedName name="Data" comment="kept">Sheet1!$A$1:$B$2</definedName>)"
                                 R"(<definedName name="_xlnm.Print_Area" localSheetId="0">Sheet1!$A$1:$C$3</definedName>)";
        Workbook workbook;
        LoadFromXlsxData(workbook, WorkbookXlsx(SheetXml(10, 3, {}, tail), names), QStringLiteral("setup.xlsx"));
        PageSetup setup;
        setup.printGridLines = true;
        setup.margins = {0.5, 0.5, 1, 1, 0.4, 0.4};
        setup.paperSize = 9;
        setup.scale = 80;
        // The break's id 5 is read as 5.
        setup.rowBreaks = {5};
        QCOMPARE(workbook.sheet(0).pageSetup(), setup);
        // Two saves of the same workbook give the same bytes.
        QCOMPARE(SaveToXlsxData(workbook), SaveToXlsxData(workbook));

        setup.landscape = true;
        setup.rowBreaks.clear();
        setup.columnBreaks = {2};
        setup.fitToPage = true;
        // One edit turns the page, empties the row breaks, adds a column break before index 2 and
        // turns fitting on.
        workbook.setPageSetup(0, setup, QStringLiteral("Page Setup"));
        workbook.removeDefinedName(spreadsheet::PrintAreaName, 0);
        workbook.setDefinedName({spreadsheet::PrintTitlesName, QStringLiteral("Sheet1!$1:$1"), 0});
        const QByteArray saved = SaveToXlsxData(workbook);

        const spreadsheet::ZipReader zip(saved);
        const QByteArray sheet = zip.read(kWorksheetPart);
        // Each part must be found at or after the one before it. Fitting goes into a new sheetPr
        // before sheetData. pageSetup keeps its paper, scale and r:id with the new orientation.
        // colBreaks follows headerFooter directly.
        const QList<QByteArray> order{"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><sheetData>", "<printOptions",
                                      "<pageMargins", R"(<pageSetup paperSize="9" scale="80" orientation="landscape" r:id="rId9"/>)",
                                      "<headerFooter><oddHeader>&amp;CKept</oddHeader></headerFooter><colBreaks"};
        qsizetype at = 0;
        for (const QByteArray& part : order) {
            const qsizetype found = sheet.indexOf(part, at);
            // indexOf gives -1 for a missing part, which fails the check too.
            QVERIFY2(found >= at, part.constData());
            at = found;
        }
        // The emptied break list is dropped whole, not written with no breaks.
        QVERIFY(!sheet.contains("rowBreaks"));
        // The cells come out as SheetXml wrote them: the text between sheetData's tags of a fresh
        // 10 by 3 sheet must appear unchanged in the saved part.
        const QByteArray original = SheetXml(10, 3);
        const qsizetype cells = original.indexOf("<sheetData>");
        QVERIFY(sheet.contains(original.mid(cells, original.indexOf("</sheetData>") - cells)));
        const QByteArray workbookPart = zip.read(QStringLiteral("xl/workbook.xml"));
        // The user's name keeps its comment, the print area is gone, and the titles name follows
        // with localSheetId 0.
        QVERIFY2(workbookPart.contains(R"(<definedNames><definedName name="Data" comment="kept">Sheet1!$A$1:$B$2</definedName>)"
                                       R"(<definedName name="_xlnm.Print_Titles" localSheetId="0">Sheet1!$1:$1</definedName></definedNames>)"),
                 workbookPart.constData());

        Workbook reread;
        LoadFromXlsxData(reread, saved, QStringLiteral("saved.xlsx"));
        QCOMPARE(reread.sheet(0).pageSetup(), setup);
        // Data and the titles name.
        QCOMPARE(reread.definedNames().size(), std::size_t(2));
        QCOMPARE(spreadsheet::PrintTitlesOf(reread, 0), (spreadsheet::PrintTitles{0, 0, -1, -1}));
    }

    // Which rows and columns go on which page. Letter paper with the normal margins holds
    // 45 rows of 20 pixels and 11 columns of 59 pixels.
    void pagesOfASheet_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<QString>("pages");
        QTest::newRow("one page") << 40 << 5 << QList<int>{} << QByteArray() << QByteArray() << "1-40;A-E";
        // 45 rows fit a page, so 60 rows make 1-45 and 46-60.
        QTest::newRow("rows split") << 60 << 5 << QList<int>{} << QByteArray() << QByteArray() << "1-45;A-E | 46-60;A-E";
        // The row break with id 10 ends a page after row 10, and the column break with id 3 ends
        // one after column C. Pages run down the rows first, then across. 11-55 is a full 45 rows,
        // and D-L is nine columns, under the 11 that fit.
        QTest::newRow("manual breaks")
            << 60 << 12 << QList<int>{} << QByteArray(R"(<rowBreaks><brk id="10" man="1"/></rowBreaks><colBreaks><brk id="3" man="1"/></colBreaks>)")
            << QByteArray() << "1-10;A-C | 11-55;A-C | 56-60;A-C | 1-10;D-L | 11-55;D-L | 56-60;D-L";
        // A brk without man="1" does not break the page.
        QTest::newRow("automatic breaks are not manual")
            << 20 << 2 << QList<int>{} << QByteArray(R"(<rowBreaks><brk id="10"/></rowBreaks>)") << QByteArray() << "1-20;A-B";
        // Rows 2, 3 and 47 are hidden and take no room. The first page holds 1, 4-46 and 48, which
        // is 45 rows shown.
        QTest::newRow("hidden rows")
            << 50 << 2 << QList<int>{2, 3, 47} << QByteArray() << QByteArray() << "1,4-46,48;A-B | 49-50;A-B";
        // The break after row 10 still holds although rows 10 and 11 are hidden, so the first page
        // ends at 9 and the next starts at 12.
        QTest::newRow("break at a hidden row")
            << 20 << 2 << QList<int>{10, 11} << QByteArray(R"(<rowBreaks><brk id="10" man="1"/></rowBreaks>)") << QByteArray()
            << "1-9;A-B | 12-20;A-B";
        // Each range of the print area prints on its own pages, with only its own rows and
        // columns.
        QTest::newRow("print area")
            << 60 << 5 << QList<int>{}
            << QByteArray() << QByteArray(R"(<definedName name="_xlnm.Print_Area" localSheetId="0">Sheet1!$B$5:$C$8,Sheet1!$E$50:$E$51</definedName>)")
            << "5-8;B-C | 50-51;E";
        // Column A and rows 1-2 repeat. Pages after the first take the 2 title rows and 43 others
        // (46-88, then 89-100). The second column run is A with L, since A repeats.
        QTest::newRow("titles on every page")
            << 100 << 12 << QList<int>{} << QByteArray()
            << QByteArray(R"(<definedName name="_xlnm.Print_Titles" localSheetId="0">Sheet1!$A:$A,Sheet1!$1:$2</definedName>)")
            << "1-45;A-K | 1-2,46-88;A-K | 1-2,89-100;A-K | 1-45;A,L | 1-2,46-88;A,L | 1-2,89-100;A,L";
        // A title name local to sheet index 1 does not apply to sheet 0.
        QTest::newRow("titles of another sheet's name do not count")
            << 50 << 2 << QList<int>{} << QByteArray()
            << QByteArray(R"(<definedName name="_xlnm.Print_Titles" localSheetId="1">Sheet2!$1:$2</definedName>)")
            << "1-45;A-B | 46-50;A-B";
        // 11 columns fit a page: A-K, L-V and W-Y, each with its two row runs.
        QTest::newRow("wider than a page")
            << 50 << 25 << QList<int>{} << QByteArray() << QByteArray()
            << "1-45;A-K | 46-50;A-K | 1-45;L-V | 46-50;L-V | 1-45;W-Y | 46-50;W-Y";
        // A landscape page holds 33 rows and 15 columns: A-O, then P-T.
        QTest::newRow("landscape")
            << 50 << 20 << QList<int>{} << QByteArray(R"(<pageSetup orientation="landscape"/>)") << QByteArray()
            << "1-33;A-O | 34-50;A-O | 1-33;P-T | 34-50;P-T";
        // At scale 50 a page holds 91 rows and all 20 columns.
        QTest::newRow("half scale")
            << 100 << 20 << QList<int>{} << QByteArray(R"(<pageSetup scale="50"/>)") << QByteArray() << "1-91;A-T | 92-100;A-T";
        // Fitting to one page puts everything on it, and the manual break is not used.
        QTest::newRow("fit to one page, breaks aside")
            << 100 << 20 << QList<int>{}
            << QByteArray(R"(<pageSetup fitToWidth="1" fitToHeight="1"/><rowBreaks><brk id="10" man="1"/></rowBreaks>)")
            << QByteArray() << "1-100;A-T";
        // fitToHeight 0 fits the width only: the 20 columns are shrunk onto one page width, and
        // each page then holds 78 rows.
        QTest::newRow("fit to one page wide")
            << 100 << 20 << QList<int>{} << QByteArray(R"(<pageSetup fitToWidth="1" fitToHeight="0"/>)") << QByteArray()
            << "1-78;A-T | 79-100;A-T";
        // The merged range B2:D5 reaches past the cells with values, and the pages reach to D5
        // with it.
        QTest::newRow("merged cells past the used ones")
            << 3 << 2 << QList<int>{} << QByteArray(R"(<mergeCells count="1"><mergeCell ref="B2:D5"/></mergeCells>)")
            << QByteArray() << "1-5;A-D";
        // No rows and no columns give no pages.
        QTest::newRow("empty sheet") << 0 << 0 << QList<int>{} << QByteArray() << QByteArray() << "";
    }

    void pagesOfASheet()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QList<int>, hidden);
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, names);
        QFETCH(QString, pages);
        // Fitting is asked for in the sheet's properties.
        QByteArray sheet = SheetXml(rows, columns, hidden, tail);
        // Whenever the tail sets fitTo values, the sheetPr that turns fitting on is added, in the
        // form fileSettingsArePatchedInPlace sees saved.
        if (tail.contains("fitTo"))
            sheet.replace("<sheetData>", R"(<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr><sheetData>)");
        Workbook workbook;
        LoadFromXlsxData(workbook, WorkbookXlsx(sheet, names), QStringLiteral("pages.xlsx"));
        const spreadsheet::PrintLayout layout = spreadsheet::LayOutPages(workbook, 0, 7);
        QCOMPARE(Pages(layout), pages);
        // Whatever the fitting, the layout's scale stays between 0.1 and 1 on every row here.
        QVERIFY(layout.scale >= 0.1 && layout.scale <= 1);
    }

    // Layouts that cannot be printed are refused with the reason.
    void unprintableLayoutsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("reason");
        // 5 and 4 inches of side margins, 9 in all.
        QTest::newRow("margins wider than the paper")
            << SheetXml(2, 2, {}, R"(<pageMargins left="5" right="4" top="1" bottom="1" header="0" footer="0"/>)")
            << "The margins leave no room on the paper.";
        // A1 and XFD1048576 make the used range the whole sheet.
        QTest::newRow("the whole sheet")
            << QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                          R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"
                          R"(</sheetData></worksheet>)")
            << "The sheet would print on more than 10000 pages.";
    }

    void unprintableLayoutsAreRefused()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, reason);
        Workbook workbook;
        LoadFromXlsxData(workbook, WorkbookXlsx(sheet), QStringLiteral("unprintable.xlsx"));
        try {
            spreadsheet::LayOutPages(workbook, 0, 7);
            QFAIL("not refused");
        } catch (const spreadsheet::SpreadsheetError& e) {
            QCOMPARE(e.message(), reason);
        }
    }

    // Print and Print Preview on a PDF file, without a printer: two pages, the headings
    // repeated on the second; an empty sheet tells there is nothing to print.
    void printsToPdf()
    {
        const auto window = OpenWindow(60);
        // With A1 selected, PrintTitles makes row 1 the titles.
        Select(*window, 0, 0, 0, 0);
        window->ribbon()->action("PrintTitles")->trigger();
        Choose(*window, "PaperSize", "A4");
        // The printer hook sends this print to m_pdf.
        window->ribbon()->action("Print")->trigger();
        // On failure, the message is the text of the first box shown.
        QVERIFY2(m_boxes.shown.isEmpty(), m_boxes.shown.isEmpty() ? "" : qPrintable(m_boxes.shown[0].text));
        QPdfDocument pdf;
        QCOMPARE(pdf.load(m_pdf), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 2);
        // A4 is 595 points wide.
        QCOMPARE(qRound(pdf.pagePointSize(0).width()), 595);   // A4
        // The text as QtPdf reads it, which breaks lines between letters.
        const auto text = [&](int page) { return pdf.getAllText(page).text().remove(QRegularExpression(QStringLiteral("\\s"))); };
        const QString first = text(0), second = text(1);
        // The first page runs from the heading to row 48, whose value in C is 480.
        for (const char* shown : {"Heading", "Row2", "Row48", "480"})
            QVERIFY2(first.contains(QLatin1String(shown)), qPrintable(first));
        QVERIFY(!first.contains(QStringLiteral("Row49")));
        // The second page begins with the repeated heading and then row 49.
        QVERIFY2(second.startsWith(QStringLiteral("HeadingRow49")) && second.contains(QStringLiteral("Row60")), qPrintable(second));
        pdf.close();

        // The preview paints the same pages on the printer it is given.
        QString preview = m_dir.filePath(QStringLiteral("Preview.pdf"));
        // The preview hook checks the paper it is given, sends the output to a second PDF, and has
        // the window paint its pages there.
        window->showPrintPreview = [&](QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
            QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(preview);
            paint(printer);
        };
        window->ribbon()->action("PrintPreview")->trigger();
        QCOMPARE(pdf.load(preview), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 2);
        pdf.close();

        // New asks about the unsaved edits, and No lets them go.
        m_boxes.answers.enqueue(MessageButton::No);   // the edits are let go
        window->ribbon()->action("NewWorkbook")->trigger();
        // Cleared so that the count below sees only what Print shows.
        m_boxes = {};
        window->ribbon()->action("Print")->trigger();
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].text, QStringLiteral("The sheet \"Sheet1\" has nothing to print."));
    }
};

QTEST_MAIN(ExcelFrmPrintTest)
#include "tst_excelfrm_print.moc"
