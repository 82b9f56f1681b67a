// The workbook model and xlsx files: reading, lossless writing, edits with undo, bad
// input. LibreOffice (headless) is the independent reader of what we write.
#include "GeneratedWorkbook.h"
#include "LibreOffice.h"

#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/FormulaText.h"
#include "spreadsheet/model/NumberFormat.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <pugixml.hpp>
#include <zip.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <map>
#include <numbers>
#include <set>

using namespace spreadsheet;

namespace {

// Returns an empty array when the file cannot be opened, so a comparison with an existing file's
// bytes then fails instead of the test stopping here.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The QVERIFY and QCOMPARE here return only from this helper when they fail. The failure is still
// recorded, and the calling test goes on with whatever was written.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The hand-made workbook in data/handmade, zipped; `edit` may change a part's text.
QByteArray HandmadeXlsx(const std::function<void(const QString&, QByteArray&)>& edit = {})
{
    // The lambdas below take each part's name and bytes and rewrite the bytes in place. An empty
    // function zips the folder as it stands.
    return ZippedFolder(QStringLiteral(SPREADSHEET_DATA "/handmade"), edit);
}

// The entries of a zip container as libzip reads them: name to uncompressed bytes.
std::map<QString, QByteArray> ZipEntries(const QByteArray& data)
{
    // An archive that libzip cannot open gives an empty map. Every part of the other side then
    // counts as changed.
    std::map<QString, QByteArray> entries;
    zip_error_t error;
    zip_error_init(&error);
    // With a last argument of 0 the source borrows the bytes of `data` without freeing them, so
    // `data` must outlive the archive. As a reference held for the whole call, it does.
    zip_source_t* source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // When opening fails the source still belongs to the caller and is freed here. Once the
    // archive opens it owns the source, and zip_discard frees both.
    if (!archive) {
        zip_source_free(source);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // The uncompressed size from zip_stat sizes the buffer. Qt::Uninitialized skips
        // zero-filling because zip_fread overwrites every byte.
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // Keys are the part names decoded as UTF-8, such as "xl/worksheets/sheet1.xml", the same
        // strings the tests look up.
        entries[QString::fromUtf8(stat.name)] = bytes;
    }
    // zip_discard closes the archive without writing anything back, which is all a read-only
    // archive needs.
    zip_discard(archive);
    return entries;
}

// Whether libzip's strictest reading accepts the container: among other checks, every
// entry's local header agrees with the central directory.
bool IsConsistentZip(const QByteArray& data)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    // ZIP_CHECKCONS turns inconsistencies that a plain open tolerates into a failure to open, so
    // this returns false for them.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // Only success or failure is reported, so the error's details are released at once.
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return false;
    }
    zip_discard(archive);
    return true;
}


// The cells ("Sheet!B3") whose text differs between two CSV exports of a sheet.
std::set<QString> DifferingCells(const QString& sheet, const QString& before, const QString& after)
{
    // Rows and cells missing on one side read as empty strings through the bounds checks and
    // QStringList::value. For a = [["1","2"]] and b = [["1"]], B1 is reported because "2" differs
    // from "", but a cell empty on both sides never is.
    const std::vector<QStringList> a = ParseCsv(before), b = ParseCsv(after);
    std::set<QString> cells;
    for (std::size_t r = 0; r < std::max(a.size(), b.size()); ++r) {
        const QStringList rowA = r < a.size() ? a[r] : QStringList(), rowB = r < b.size() ? b[r] : QStringList();
        for (qsizetype c = 0; c < std::max(rowA.size(), rowB.size()); ++c) {
            // Rows and columns are zero-based here, so CellReference(2, 1) gives "B3", prefixed
            // with the sheet name and "!".
            if (rowA.value(c) != rowB.value(c))
                cells.insert(sheet + u'!' + CellReference(int(r), int(c)));
        }
    }
    return cells;
}

// A worksheet's XML, canonically serialized, without one cell and without the hints
// that an edit updates (the dimension and the rows' column spans). Without formulas
// for comparing a sheet whose shared formulas were written out cell by cell.
QByteArray SheetWithoutCell(const QByteArray& xml, const QString& reference, bool withoutFormulas)
{
    pugi::xml_document document;
    document.load_buffer(xml.constData(), std::size_t(xml.size()));
    pugi::xml_node root = document.document_element();
    // The dimension is removed because adding a cell outside the old used range rewrites it.
    root.remove_child("dimension");
    pugi::xml_node sheetData = root.child("sheetData");
    for (pugi::xml_node row = sheetData.first_child(); row;) {
        // The next row is taken before the body, because the body may remove `row` from sheetData.
        const pugi::xml_node next = row.next_sibling();
        // Spans are dropped from every row, edited or not, since the edited row's spans may be
        // rewritten or dropped.
        row.remove_attribute("spans");
        // The cell whose "r" attribute is the edited reference goes. A row then left with no
        // children and neither a height nor a hidden flag is removed, because an edit in a new row
        // adds a row the original lacks, while rows that carry layout stay to be compared.
        for (pugi::xml_node c : row.children("c")) {
            if (reference == QString::fromUtf8(c.attribute("r").value()))
                row.remove_child(c);
            else if (withoutFormulas)
                c.remove_child("f");
        }
        // A row that only held the cell.
        if (!row.first_child() && !row.attribute("ht") && !row.attribute("hidden"))
            sheetData.remove_child(row);
        row = next;
    }
    std::ostringstream out;
    // Both sheets are saved raw with no indentation, so the two results compare byte for byte as
    // serialized by pugixml rather than as written in the files.
    document.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

} // namespace

// Tests of the workbook model and its xlsx reading and writing. initTestCase builds the corpus of
// files that several tests read through m_corpus.
class TestXlsx : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newWorkbookHasOneEmptySheet();
    void newWorkbookIsTheBlankFileRead();
    void readsTheModel();
    void readsTheModel_data();
    void readsEscapedText();
    void readsEscapedText_data();
    void savesTextThatXmlCannotHold();
    void savesUneditedWorkbooksByteForByte();
    void editedCellIsTheOnlyDifference();
    void patchesOnlyTheEditedRows();
    void patchesOnlyTheEditedRows_data();
    void undoAndRedoRestoreCells();
    void parsesCellInput();
    void parsesCellInput_data();
    void formatsValues();
    void formatsValues_data();
    void shiftsSharedFormulas();
    void shiftsSharedFormulas_data();
    void refusesOtherExtensions();
    void failedSaveKeepsTheOriginal();
    void saveKeepsPermissions();
    void killedSaveLeavesTheOriginalIntact();
    void rejectsBadInput();
    void rejectsBadInput_data();
    void ignoresAbsurdDimensions();
    void readsEntriesWhoseHeadersDisagreeOnTheDate();
    void boundsFrozenPanes();
    void boundsFrozenPanes_data();
    void failedSaveOnAFullOrReadOnlyDiskKeepsTheFile();
    void failedSaveOnAFullOrReadOnlyDiskKeepsTheFile_data();

private:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Every file the tests write lives in this folder, which is removed with the test object.
    QTemporaryDir m_folder;
    // Name to file: the hand-made workbooks, LibreOffice's versions of them, a new
    // workbook saved as it is and the workbooks of other programs in data/other-programs.
    std::map<QString, QString> m_corpus;
    // editedCellIsTheOnlyDifference adds one edit for each of these names.
    std::vector<QString> m_otherPrograms;   // the names in m_corpus of other programs' workbooks
};

void TestXlsx::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // The hand-made folder zipped as it stands, with the 1900 date system.
    WriteAll(path("handmade1900.xlsx"), HandmadeXlsx());
    // The 1904 copy differs only in workbook.xml's date1904 attribute, so the same serial numbers
    // show later dates: 2024-01-31 becomes 2028-02-01 in readsTheModel.
    WriteAll(path("handmade1904.xlsx"), HandmadeXlsx([](const QString& part, QByteArray& bytes) {
        if (part == u"xl/workbook.xml")
            bytes.replace("date1904=\"0\"", "date1904=\"1\"");
    }));
    // What an unedited new Workbook saves, so the corpus also holds the model's own blank file.
    WriteAll(path("new.xlsx"), SaveToXlsxData(Workbook()));
    QDir().mkpath(path("lo"));
    // LibreOffice saves both hand-made workbooks again into "lo". That gives files with the same
    // content written by another program, which readsTheModel and the edit tests read.
    ConvertWithLibreOffice({path("handmade1900.xlsx"), path("handmade1904.xlsx")},
                           QStringLiteral("xlsx:Calc MS Excel 2007 XML"), path("lo"), path("profile"));
    // Each QString is built from the literal, so `name + ".xlsx"` concatenates QStrings.
    for (const QString name : {"handmade1900", "handmade1904", "new"})
        m_corpus[name] = path(name + ".xlsx");
    // LibreOffice's versions keep their base names inside "lo" and are keyed with a "libreoffice-"
    // prefix.
    for (const QString name : {"handmade1900", "handmade1904"})
        m_corpus["libreoffice-" + name] = path("lo/" + name + ".xlsx");
    // Workbooks that other programs wrote, each made by the script beside it.
    const QDir others(QStringLiteral(SPREADSHEET_DATA "/other-programs"));
    for (const QString& file : others.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        // chopped(5) drops ".xlsx", so a file named "x.xlsx" is keyed "x".
        m_corpus[file.chopped(5)] = others.filePath(file);
        m_otherPrograms.push_back(file.chopped(5));
    }
    // A conversion that produced no file fails here, naming the file, and not later as a missing
    // key or an empty read.
    for (const auto& [name, file] : m_corpus)
        QVERIFY2(QFile::exists(file), qPrintable(file));
}

void TestXlsx::newWorkbookHasOneEmptySheet()
{
    Workbook workbook;
    QCOMPARE(workbook.sheetCount(), 1);
    QCOMPARE(workbook.sheet(0).name(), QStringLiteral("Sheet1"));
    QVERIFY(workbook.sheet(0).usedRange().isEmpty());
}

// A new workbook is made by the model, without the file it saves into: it must hold what
// reading that file gives, or its first save would differ from a saved-and-reopened one.
void TestXlsx::newWorkbookIsTheBlankFileRead()
{
    // `made` starts from the model's defaults, `read` from the blank file, and the model's save
    // must be exactly that file.
    Workbook made;
    Workbook read;
    LoadFromXlsxData(read, BlankXlsx(), QStringLiteral("Sheet1"));
    QCOMPARE(SaveToXlsxData(made), BlankXlsx());
    // The same edits go to both workbooks. Before them, each must hold what the read one holds in
    // A1, its default column width and its default row height, which for `read` compares it with
    // itself.
    for (Workbook* workbook : {&made, &read}) {
        QCOMPARE(workbook->cellData(0, 0, 0), read.cellData(0, 0, 0));
        QCOMPARE(workbook->sheet(0).defaultColumnWidth(), read.sheet(0).defaultColumnWidth());
        QCOMPARE(workbook->sheet(0).defaultRowHeight(), read.sheet(0).defaultRowHeight());
        // Edits that add to every style pool, a sheet and a name.
        CellData data;
        data.value = CellValue::fromNumber(2);
        data.numberFormat = QStringLiteral("0.000");
        data.format.font.name = QStringLiteral("Calibri");
        data.format.font.bold = true;
        data.format.fill.pattern = QStringLiteral("solid");
        data.format.fill.foreground = Qt::yellow;
        data.format.border.bottom.style = QStringLiteral("thin");
        workbook->setCellData(0, 1, 1, data);
        workbook->setCellInput(0, 2, 1, QStringLiteral("=B2*2"));
        workbook->insertSheet(1);
        workbook->setCellInput(1, 0, 0, QStringLiteral("text"));
        workbook->setColumnWidths(0, 1, 1, 20);
    }
    // After identical edits the styled cell and the inserted sheet's name must agree too.
    QCOMPARE(made.cellData(0, 1, 1), read.cellData(0, 1, 1));
    QCOMPARE(made.sheet(1).name(), read.sheet(1).name());
    // Every part of both saves must hold the same bytes, so the style pools, sheets and names grow
    // the same way from either start.
    const ZipReader madeZip(SaveToXlsxData(made)), readZip(SaveToXlsxData(read));
    QCOMPARE(madeZip.partNames(), readZip.partNames());
    for (const QString& part : readZip.partNames())
        QVERIFY2(madeZip.read(part) == readZip.read(part), qPrintable(part));

    // A sheet added after Sheet1 went takes none of the file's parts, as it would in the
    // file read, and keeps what is typed into it.
    Workbook madeReshaped, readReshaped;
    // Sheet1 is deleted after a second sheet exists. Then a new sheet is inserted at index 1, and
    // insertSheet's return value addresses the sheet that is typed into.
    LoadFromXlsxData(readReshaped, BlankXlsx(), QStringLiteral("Sheet1"));
    for (Workbook* workbook : {&madeReshaped, &readReshaped}) {
        workbook->insertSheet(1);
        workbook->deleteSheet(0);
        workbook->setCellInput(workbook->insertSheet(1), 0, 0, QStringLiteral("kept"));
    }
    const QByteArray reshaped = SaveToXlsxData(madeReshaped);
    // Both reshaped workbooks must save the same list of parts.
    QCOMPARE(ZipReader(reshaped).partNames(), ZipReader(SaveToXlsxData(readReshaped)).partNames());
    Workbook reread;
    // Reading the reshaped save back finds the typed text on the second sheet.
    LoadFromXlsxData(reread, reshaped, QStringLiteral("reshaped.xlsx"));
    QCOMPARE(reread.value(1, 0, 0).text, QStringLiteral("kept"));
}

void TestXlsx::readsTheModel_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("date");
    // LibreOffice's headless conversion drops the view and with it the frozen pane.
    QTest::addColumn<int>("frozenRows");
    // The last column is the frozen rows: 1 in the hand-made files, 0 in LibreOffice's
    // conversions.
    QTest::newRow("hand-made, 1900 dates") << "handmade1900" << false << "2024-01-31" << 1;
    QTest::newRow("hand-made, 1904 dates") << "handmade1904" << true << "2028-02-01" << 1;
    QTest::newRow("LibreOffice's, 1900 dates") << "libreoffice-handmade1900" << false << "2024-01-31" << 0;
    QTest::newRow("LibreOffice's, 1904 dates") << "libreoffice-handmade1904" << true << "2028-02-01" << 0;
}

void TestXlsx::readsTheModel()
{
    QFETCH(QString, file);
    QFETCH(bool, date1904);
    QFETCH(QString, date);
    QFETCH(int, frozenRows);
    Workbook workbook;
    // Loading must emit workbookReset exactly once.
    QSignalSpy reset(&workbook, &Workbook::workbookReset);
    LoadFromFile(workbook, m_corpus.at(file));
    QCOMPARE(reset.count(), 1);

    // Indices are zero-based everywhere below: value(0, 1, 0) is A2 of the first sheet.
    QCOMPARE(workbook.sheetCount(), 2);
    QCOMPARE(workbook.sheet(1).name(), QStringLiteral("Dates"));
    QCOMPARE(workbook.uses1904Dates(), date1904);
    const Sheet& data = workbook.sheet(0);
    // CellRange is first row, first column, last row, last column, so the used range is A1:D7.
    QCOMPARE(data.usedRange(), (CellRange{0, 0, 6, 3}));
    QCOMPARE(workbook.value(0, 1, 0), CellValue::fromText("Apples"));
    QCOMPARE(workbook.value(0, 3, 1), CellValue::fromNumber(-3));
    QCOMPARE(workbook.value(0, 4, 0), CellValue::fromBoolean(true));
    QCOMPARE(workbook.value(0, 4, 1), CellValue::fromError(CellError::Div0));
    // C5 holds 0.125 with a percent format of two decimals.
    QCOMPARE(workbook.displayText(0, 4, 2), QStringLiteral("12.50%"));
    // The shared formula, expanded for each cell, with its cached value.
    QCOMPARE(workbook.formula(0, 1, 2), QStringLiteral("B2*2"));
    // C4's formula is C2's shared formula shifted two rows. Its cached value is -6, twice B4's -3.
    QCOMPARE(workbook.formula(0, 3, 2), QStringLiteral("B4*2"));
    QCOMPARE(workbook.value(0, 3, 2), CellValue::fromNumber(-6));
    // cellInput gives the formula with its leading "=", formula() without it.
    QCOMPARE(workbook.cellInput(0, 4, 3), QStringLiteral("=\"x\"&A4"));
    QCOMPARE(workbook.value(0, 4, 3), CellValue::fromText("xPlums"));
    // A6's last run starts at index 5, the "t" after "Rich ", and is bold.
    const RichText rich = workbook.richText(0, 5, 0);
    QCOMPARE(rich.text, QStringLiteral("Rich text"));
    QVERIFY(!rich.runs.empty());
    QCOMPARE(rich.runs.back().start, 5);
    QVERIFY(rich.runs.back().font.bold);

    // Styles.
    const CellFormat& header = workbook.cellFormat(0, 0, 0);
    // A cell format holds indices into the workbook's font, fill and border pools.
    QVERIFY(workbook.fonts()[std::size_t(header.font)].bold);
    QCOMPARE(workbook.fonts()[std::size_t(header.font)].color, QColor(Qt::red));
    QCOMPARE(workbook.fills()[std::size_t(header.fill)].foreground, QColor(Qt::yellow));
    QCOMPARE(workbook.borders()[std::size_t(header.border)].bottom.style, QStringLiteral("double"));
    QCOMPARE(workbook.cellFormat(0, 5, 0).alignment.horizontal, Alignment::Horizontal::Center);
    QVERIFY(workbook.cellFormat(0, 5, 0).alignment.wrapText);
    // The date shows according to the date system of the row.
    QCOMPARE(workbook.displayText(1, 0, 0), date);
    QCOMPARE(workbook.displayText(1, 0, 1), QStringLiteral("13:30"));

    // Sheet layout.
    QCOMPARE(qRound(data.columnWidth(0) * 10), 185);
    // Column A reads as 18.5 wide, compared to a tenth through qRound. Column E (index 4) is
    // hidden while D is not, and row 5 (index 4) is hidden.
    QVERIFY(data.isColumnHidden(4));
    QVERIFY(!data.isColumnHidden(3));
    QCOMPARE(data.rowHeight(0), 20.0);
    QVERIFY(data.isRowHidden(4));
    QCOMPARE(data.frozenRows(), frozenRows);
    QCOMPARE(data.frozenColumns(), 0);
    // The one merge is A6:C6, and mergedRangeAt finds it from B6 inside it.
    QCOMPARE(data.mergedRanges(), (std::vector<CellRange>{{5, 0, 5, 2}}));
    QVERIFY(data.mergedRangeAt(5, 1));
    QCOMPARE(data.hyperlinks().size(), std::size_t(1));
    QCOMPARE(data.hyperlinks()[0].target, QStringLiteral("https://example.com/plums"));
    // The one comment, and the one defined name, come through with their text.
    QCOMPARE(data.comments().size(), std::size_t(1));
    QCOMPARE(data.comments()[0].text.text, QStringLiteral("Per kilo"));
    QCOMPARE(workbook.definedNames().size(), std::size_t(1));
    QCOMPARE(workbook.definedNames()[0].name, QStringLiteral("Prices"));
}

void TestXlsx::readsEscapedText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("place"); // a cell, or the comment or its author at a cell, or "sheet name"
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastRun"); // the text of the last run of rich text
    // Each of the four cases is read from both xlsxwriter files, named after shared and inline
    // strings.
    for (const char* strings : {"shared-strings", "inline-strings"}) {
        const QString file = QStringLiteral("xlsxwriter-%1.xlsx").arg(strings);
        // The expected text keeps "_x0041_" as written. A reader that decoded the sequence where
        // the file escaped it would show other text here.
        QTest::addRow("%s: literal escape", strings) << file << "A1" << "_x0041_ escaped?" << "";
        QTest::addRow("%s: control character", strings) << file << "A2" << "ctrl\x01" "char" << "";
        QTest::addRow("%s: carriage return", strings) << file << "A3" << "carriage\rreturn" << "";
        // The last column is the text of the last rich-text run, checked only where it is not
        // empty.
        QTest::addRow("%s: rich text run", strings) << file << "A4" << "plain bold\x02" "run" << "bold\x02" "run";
    }
    QTest::newRow("comment") << "openpyxl-comment.xlsx" << "comment A1" << "note\x01 with _x0041_" << "";
    QTest::newRow("comment's author") << "openpyxl-comment.xlsx" << "author A1" << "Ann\x02" "Lee" << "";
    QTest::newRow("sheet name") << "openpyxl-comment.xlsx" << "sheet name" << "Tab_x0041_" << "";
    // Here the expected last run is the whole text, so LibreOffice's comment is held as rich text
    // with a run over all of it.
    QTest::newRow("LibreOffice's comment")
        << "libreoffice-escapes.xlsx" << "comment A1" << "note\x01 with _x0041_" << "note\x01 with _x0041_";
    QTest::newRow("LibreOffice's formula text") << "libreoffice-escapes.xlsx" << "A2" << "x\x01y\rz" << "";
    QTest::newRow("LibreOffice's sheet name") << "libreoffice-escapes.xlsx" << "sheet name" << "Tab_x0041_" << "";
}

// Text that other programs wrote with "_xHHHH_" escapes reads as the text it stands for.
void TestXlsx::readsEscapedText()
{
    QFETCH(QString, file);
    QFETCH(QString, place);
    QFETCH(QString, text);
    QFETCH(QString, lastRun);
    Workbook workbook;
    LoadFromFile(workbook, QStringLiteral(SPREADSHEET_DATA "/other-programs/") + file);
    int row = 0, column = 0;
    // section(u' ', -1) takes the last word, so "comment A1" gives "A1". For "sheet name" the word
    // "name" does not parse, and row and column stay 0 unused.
    ParseCellReference(place.section(u' ', -1), row, column);
    RichText shown;
    if (place == u"sheet name") {
        shown.text = workbook.sheet(0).name();
    } else if (place.startsWith(u"comment") || place.startsWith(u"author")) {
        // The comment is found by its row and column, not by its position in the list.
        const auto& comments = workbook.sheet(0).comments();
        const auto comment = std::find_if(comments.begin(), comments.end(),
                                          [&](const Comment& c) { return c.row == row && c.column == column; });
        QVERIFY(comment != comments.end());
        // An author is plain text, so it is wrapped as RichText without runs.
        shown = place.startsWith(u"author") ? RichText{comment->author, {}} : comment->text;
    } else {
        // For a cell, the shown text is its rich text, so its runs are checked too.
        shown = workbook.richText(0, row, column);
    }
    QCOMPARE(shown.text, text);
    if (!lastRun.isEmpty()) {
        QVERIFY(!shown.runs.empty());
        // The last run's start and length cut its text out of the whole.
        QCOMPARE(shown.text.mid(shown.runs.back().start, shown.runs.back().length), lastRun);
    }
}

// Typed text with characters XML cannot hold, a carriage return and a literal escape is
// saved so that both our reader and LibreOffice read it back.
void TestXlsx::savesTextThatXmlCannotHold()
{
    // Each typed input, with the text its cell must show after the save and the reread.
    struct Typed {
        QString input;
        QString shown;
        // Formula text is read as written, without decoding: a formula with a character
        // XML cannot hold reads back with its escape, and only its value is compared.
        bool inputReadBack = true;
    };
    // Zero-based row 10 is row 11, below the hand-made cells, which end at row 7.
    const int first = 10; // below the hand-made cells
    // "=A11&A12" joins the first two typed cells, so its value carries both the control character
    // and the carriage return. The last formula's text holds a character XML cannot hold, and its
    // input is not compared.
    const std::vector<Typed> typed{
        {"ctrl\x01" "char", "ctrl\x01" "char"},
        {"carriage\rreturn", "carriage\rreturn"},
        {"_x0041_ literal", "_x0041_ literal"},
        {"\x1f" "edge\xef\xbf\xbf", "\x1f" "edge\xef\xbf\xbf"}, // U+001F and U+FFFF
        {"=A11&A12", "ctrl\x01" "charcarriage\rreturn"},
        {"=\"_x0041_\"", "_x0041_"},
        {"=\"a\x01" "b\"", "a\x01" "b", false},
    };
    Workbook workbook;
    LoadFromFile(workbook, m_corpus.at("handmade1900"));
    new Calculator(&workbook); // formulas get the values that go into the file with them
    // The inputs go into rows 10 and up of the first sheet, in order.
    for (std::size_t i = 0; i < typed.size(); ++i)
        workbook.setCellInput(0, first + int(i), 0, typed[i].input);
    const QString saved = path("escapes.xlsx");
    SaveToFile(workbook, saved);

    Workbook reread;
    LoadFromFile(reread, saved);
    // Every value must read back as shown, and each input where inputReadBack is set.
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const int row = first + int(i);
        QCOMPARE(reread.value(0, row, 0), CellValue::fromText(typed[i].shown));
        if (typed[i].inputReadBack)
            QCOMPARE(reread.cellInput(0, row, 0), typed[i].input);
    }

    const QString folder = path("csv-escapes");
    QDir().mkpath(folder);
    // The options add "formulas off, no trimming, all sheets" to those of the other test. The
    // export writes one file per sheet, named "<base>-<sheet>.csv", as read next.
    ConvertWithLibreOffice({saved},
                           QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                           folder, path("profile"));
    const std::vector<QStringList> rows
        = ParseCsv(QString::fromUtf8(ReadAll(folder + "/escapes-" + workbook.sheet(0).name() + ".csv")));
    // Exactly `first` plus seven rows come back, so a carriage return stays inside its quoted cell
    // instead of starting a row.
    QCOMPARE(rows.size(), std::size_t(first) + typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // Only cells whose input reads back are compared with LibreOffice, the same cells as on
        // the reread.
        if (typed[i].inputReadBack)
            QCOMPARE(rows[std::size_t(first) + i].value(0), typed[i].shown);
    }
}

// Every corpus file, including LibreOffice's and other programs', must save unedited to the
// identical bytes it was read from.
void TestXlsx::savesUneditedWorkbooksByteForByte()
{
    // Each file gets a fresh Workbook, so nothing carries over from one load to the next.
    for (const auto& [name, file] : m_corpus) {
        Workbook workbook;
        LoadFromFile(workbook, file);
        const QString saved = path("unedited-" + name + ".xlsx");
        SaveToFile(workbook, saved);
        QVERIFY2(ReadAll(saved) == ReadAll(file), qPrintable(name));
    }
}

// Each edit is saved; LibreOffice then reads every sheet of the original and the edited
// file, as shown and as formulas, and only the edited cell may differ. Inside the
// container, only the edited sheet's part changes, and in it only the edited cell;
// dropping the calculation chain (when a formula cell changed) touches its relationship
// and content type.
void TestXlsx::editedCellIsTheOnlyDifference()
{
    // One edit: the corpus file, the zero-based cell, the typed input and the parts allowed to
    // differ.
    struct Edit {
        QString file;
        int sheet, row, column;
        QString input;
        std::set<QString> changedParts;
        // Whether the cells that shared the edited cell's formula got their own.
        bool sharedFormulasWrittenOut = false;
    };
    const QString dataSheet = QStringLiteral("xl/worksheets/sheet1.xml");
    // The parts touched when a formula cell changes and the calculation chain is dropped.
    const std::set<QString> chainParts{dataSheet, QStringLiteral("xl/calcChain.xml"),
                                       QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/_rels/workbook.xml.rels")};
    // The typed inputs only replace a text, a shared formula's first cell, or fill cells that were
    // empty.
    std::vector<Edit> edits{
        {"handmade1900", 0, 1, 0, "Quinces", {dataSheet}},
        {"handmade1904", 0, 1, 0, "Quinces", {dataSheet}},
        {"libreoffice-handmade1900", 0, 1, 0, "Quinces", {dataSheet}},
        {"libreoffice-handmade1904", 0, 1, 0, "Quinces", {dataSheet}},
        {"new", 0, 0, 0, "Quinces", {dataSheet}},
        // The first cell of a shared formula: the cells sharing it keep their formulas.
        {"handmade1900", 0, 1, 2, "7", chainParts, true},
        {"libreoffice-handmade1900", 0, 1, 2, "7", {dataSheet}}, // it writes no calculation chain
        // A new cell between existing ones, and a new row.
        {"handmade1900", 0, 2, 3, "=B3+1", {dataSheet}},
        {"handmade1900", 1, 7, 1, "TRUE", {"xl/worksheets/sheet2.xml"}},
    };
    // In each workbook of other programs, a new cell below the first sheet's cells.
    for (const QString& name : m_otherPrograms) {
        // Each of these workbooks is loaded here only to find its used range.
        Workbook workbook;
        LoadFromFile(workbook, m_corpus.at(name));
        // Two rows past the last used one, for example zero-based row 8 after a last row of 6, so
        // the edit adds a new row after an empty one.
        edits.push_back({name, 0, workbook.sheet(0).usedRange().lastRow + 2, 0, "edited", {dataSheet}});
    }
    QStringList originals, edited;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const Edit& edit = edits[i];
        const QString original = m_corpus.at(edit.file);
        Workbook workbook;
        LoadFromFile(workbook, original);
        // No Calculator is attached, so the edit changes no other cell's value in the model.
        workbook.setCellInput(edit.sheet, edit.row, edit.column, edit.input);
        const QString saved = path(QStringLiteral("edit%1.xlsx").arg(i));
        SaveToFile(workbook, saved);
        // The model reads its own file back.
        Workbook reread;
        LoadFromFile(reread, saved);
        // The model's own reader gets back exactly the typed input.
        QCOMPARE(reread.cellInput(edit.sheet, edit.row, edit.column), edit.input);
        // libzip's strict open must accept every save, headers and central directory agreeing.
        QVERIFY2(IsConsistentZip(ReadAll(saved)), qPrintable(saved));

        const auto before = ZipEntries(ReadAll(original)), after = ZipEntries(ReadAll(saved));
        std::set<QString> changed;
        // Parts are walked from the original, so a part that changed or was dropped counts. This
        // is how the dropped calculation chain lands in the set.
        for (const auto& [part, bytes] : before) {
            if (!after.count(part) || after.at(part) != bytes)
                changed.insert(part);
        }
        // The set of changed parts must equal the expected one exactly, no more and no less.
        QCOMPARE(changed, edit.changedParts);
        // Every workbook of the corpus keeps sheet N in "xl/worksheets/sheetN.xml".
        const QString sheetPart = QStringLiteral("xl/worksheets/sheet%1.xml").arg(edit.sheet + 1);
        const QString reference = CellReference(edit.row, edit.column);
        // With the edited cell, the dimension and spans taken out of both sheets, the rest of the
        // edited sheet must be the same canonical XML as before.
        QCOMPARE(SheetWithoutCell(after.at(sheetPart), reference, edit.sharedFormulasWrittenOut),
                 SheetWithoutCell(before.at(sheetPart), reference, edit.sharedFormulasWrittenOut));

        // The original is copied under a name that matches edit<i>, so both exports come out as
        // "original<i>-<sheet>.csv" and "edit<i>-<sheet>.csv".
        const QString copy = path(QStringLiteral("original%1.xlsx").arg(i));
        QFile::copy(original, copy);
        originals << copy;
        edited << saved;
    }
    // Sheet by sheet, as shown and as formulas (filter options: separator, quote,
    // UTF-8, from line 1, no column types, no language, quoted as text, detect special
    // numbers, as shown, formulas, no trimming, all sheets).
    for (const char* formulas : {"false", "true"}) {
        const QString folder = path(QStringLiteral("csv-") + formulas);
        QDir().mkpath(folder);
        ConvertWithLibreOffice(originals + edited,
                               QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,") + formulas + ",false,-1",
                               folder, path("profile"));
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const Edit& edit = edits[i];
            std::set<QString> differing;
            // Every sheet of trip i gets its own file, and an empty list means the export of that
            // original failed.
            const QStringList sheets = QDir(folder).entryList({QStringLiteral("original%1-*.csv").arg(i)});
            QVERIFY(!sheets.isEmpty());
            for (const QString& sheetFile : sheets) {
                // section(u'-', 1) keeps everything after the first "-", so "original3-Dates.csv"
                // gives "Dates", and a sheet name holding "-" stays whole.
                const QString sheet = sheetFile.section(u'-', 1).chopped(4);
                const auto cells = DifferingCells(sheet, QString::fromUtf8(ReadAll(folder + u'/' + sheetFile)),
                                                  QString::fromUtf8(ReadAll(folder + QStringLiteral("/edit%1-").arg(i) + sheet + ".csv")));
                // Differences from every sheet are gathered, so a change on a sheet other than the
                // edited one would show.
                differing.insert(cells.begin(), cells.end());
            }
            // The expected cell uses the sheet name as the original holds it, the same name the
            // CSV files carry.
            Workbook workbook;
            LoadFromFile(workbook, originals[qsizetype(i)]);
            const QString cell = workbook.sheet(edit.sheet).name() + u'!' + CellReference(edit.row, edit.column);
            // Only the edited cell may differ, whether values or formulas are exported.
            QCOMPARE(differing, std::set<QString>{cell});
        }
    }
}

// The edited sheet's XML is copied through as it is written, whatever its markup, but
// for the dimension and the rows that hold edited cells.
void TestXlsx::patchesOnlyTheEditedRows_data()
{
    // Each case is a sheet's rows, edits typed into it, the exact rows it must save and the texts
    // they read back as.
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QStringList>("edits");       // "B2=input"
    QTest::addColumn<QByteArray>("expected");     // the sheet's data as saved
    QTest::addColumn<QStringList>("cells");       // "B2=value as read back"
    // Row 1 carries spans and row 3 has none, each used in several cases below.
    const QByteArray row1 = R"(<row r="1" spans="1:1"><c r="A1"><v>1</v></c></row>)";
    const QByteArray row3 = R"(<row r="3"><c r="A3"><v>3</v></c></row>)";
    // Row 1 is rewritten with B1 added as an inline string and its spans dropped. Row 2, with its
    // single-quoted attribute, is copied byte for byte.
    QTest::newRow("a cell in a row, another row kept as written")
        << row1 + R"(<row r="2" ht="20" customHeight='1'><c r="A2"><v>2</v></c></row>)" << QStringList{"B1=x"}
        << QByteArray(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t xml:space="preserve">x</t></is></c></row><row r="2" ht="20" customHeight='1'><c r="A2"><v>2</v></c></row>)")
        << QStringList{"A1=1", "B1=x", "A2=2"};
    // New rows are placed by number among the existing ones: row 1 first, row 3 between rows 2 and
    // 4, row 9 last.
    QTest::newRow("new rows before, between and after")
        << QByteArray(R"(<row r="2"><c r="A2"><v>2</v></c></row><row r="4"><c r="A4"><v>4</v></c></row>)")
        << QStringList{"A1=1", "A3=3", "A9=9"}
        << QByteArray(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row><row r="3"><c r="A3"><v>3</v></c></row><row r="4"><c r="A4"><v>4</v></c></row><row r="9"><c r="A9"><v>9</v></c></row>)")
        << QStringList{"A1=1", "A2=2", "A3=3", "A4=4", "A9=9"};
    // Typing into A5 and clearing it leaves no row 5, so the saved rows equal the original, and A5
    // reads back empty.
    QTest::newRow("a new row typed and cleared again is left out")
        << row1 << QStringList{"A5=5", "A5="} << row1 << QStringList{"A1=1", "A5="};
    // Row 3 comes before row 1. A1 is rewritten where it stands and keeps its spans, while the new
    // row 2 goes before row 3, the first row numbered above it, and is written once.
    QTest::newRow("rows out of order: an edited row that comes later is not added twice")
        << row3 + row1 << QStringList{"A1=10", "A2=20"}
        << QByteArray(R"(<row r="2"><c r="A2"><v>20</v></c></row>)" + row3 + R"(<row r="1" spans="1:1"><c r="A1"><v>10</v></c></row>)")
        << QStringList{"A1=10", "A2=20", "A3=3"};
    // A row without a number follows the one before it, and a cell without a reference takes the
    // next column. The cells here are therefore A2, B2 and A3. The edited row 2 is written with
    // references, the new row 1 goes first, and the unnumbered row stays as written.
    QTest::newRow("rows and cells without numbers")
        << QByteArray(R"(<row r="2"><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>)")
        << QStringList{"B2=20", "A1=0"}
        << QByteArray(R"(<row r="1"><c r="A1"><v>0</v></c></row><row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>20</v></c></row><row><c><v>3</v></c></row>)")
        << QStringList{"A2=1", "B2=20", "A3=3", "A1=0"};
    // A comment, a processing instruction and CDATA that look like rows are copied through
    // untouched, and A3 goes after row 2. A2 reads back as the CDATA's text.
    QTest::newRow("markup that only looks like rows")
        << QByteArray(R"(<!-- <row r="5"> --><?pi <row r="5">?>)" + row1 + R"(<row r="2"><c r="A2" t="str"><f>"&gt;"</f><v><![CDATA[<row r="7">]]></v></c></row>)")
        << QStringList{"A3=3"}
        << R"(<!-- <row r="5"> --><?pi <row r="5">?>)" + row1 + R"(<row r="2"><c r="A2" t="str"><f>"&gt;"</f><v><![CDATA[<row r="7">]]></v></c></row>)" + row3
        << QStringList{"A1=1", "A2=<row r=\"7\">", "A3=3"};
    // An empty `<sheetData/>` becomes a sheetData element holding the one new row.
    QTest::newRow("an empty sheet") << QByteArray() << QStringList{"C2=1"}
        << QByteArray(R"(<row r="2"><c r="C2"><v>1</v></c></row>)") << QStringList{"C2=1"};
}

void TestXlsx::patchesOnlyTheEditedRows()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, cells);
    const QString part = QStringLiteral("xl/worksheets/sheet1.xml");
    // The head states a dimension of A1. The save must replace it with the used range.
    const QByteArray head = R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
                            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                            R"(<dimension ref="A1"/>)";
    // The pageMargins element after sheetData, with mixed quotes, must come through unchanged
    // after the rows.
    const QByteArray sheet = head + (sheetData.isEmpty() ? "<sheetData/>" : "<sheetData>" + sheetData + "</sheetData>")
                             + "<pageMargins left='0.7' right=\"0.7\"/></worksheet>";
    Workbook workbook;
    // Only the first sheet of the blank workbook is replaced by the sheet built here.
    LoadFromXlsxData(workbook, ReplaceZipParts(BlankXlsx(), {{part, sheet}}), QStringLiteral("rows.xlsx"));
    for (const QString& edit : edits) {
        int row, column;
        // section(u'=', 0, 0) is the reference and section(u'=', 1) everything after the first
        // "=". So "A5=" gives an empty input, which clears the cell.
        QVERIFY(ParseCellReference(edit.section(u'=', 0, 0), row, column));
        workbook.setCellInput(0, row, column, edit.section(u'=', 1));
    }
    const QByteArray saved = SaveToXlsxData(workbook);
    const QByteArray xml = ZipEntries(saved).at(part);
    const CellRange used = workbook.sheet(0).usedRange();
    // The expected part is the head with its dimension replaced by the used range's reference,
    // then exactly the expected rows and the unchanged tail.
    QCOMPARE(xml, QByteArray(head).replace("\"A1\"", '"' + RangeReference(used).toUtf8() + '"') + "<sheetData>" + expected
                      + "</sheetData><pageMargins left='0.7' right=\"0.7\"/></worksheet>");
    Workbook reread;
    LoadFromXlsxData(reread, saved, QStringLiteral("saved.xlsx"));
    for (const QString& cell : cells) {
        int row, column;
        QVERIFY(ParseCellReference(cell.section(u'=', 0, 0), row, column));
        // section(u'=', 1) keeps later "=" signs, so "A2=<row r=\"7\">" expects the whole
        // attribute text.
        QCOMPARE(reread.displayText(0, row, column), cell.section(u'=', 1));
    }
}

void TestXlsx::undoAndRedoRestoreCells()
{
    Workbook workbook;
    LoadFromFile(workbook, m_corpus.at("handmade1900"));
    // Each edit, undo and redo emits cellsChanged once, counted here.
    QSignalSpy changed(&workbook, &Workbook::cellsChanged);
    workbook.setCellInput(0, 1, 0, QStringLiteral("=B2+1"));
    QCOMPARE(workbook.formula(0, 1, 0), QStringLiteral("B2+1"));
    QCOMPARE(changed.count(), 1);
    // The signal's second argument is the changed range, here A2 alone.
    QCOMPARE(changed.last().at(1).value<CellRange>(), (CellRange{1, 0, 1, 0}));
    // An empty input clears the cell through the same undoable path.
    workbook.setCellInput(0, 1, 0, QString());
    QCOMPARE(workbook.value(0, 1, 0).type, CellType::Empty);

    workbook.undoStack()->undo();
    QCOMPARE(workbook.cellInput(0, 1, 0), QStringLiteral("=B2+1"));
    // A second undo restores the loaded text. The stack is then clean, as it was right after
    // loading.
    workbook.undoStack()->undo();
    QCOMPARE(workbook.value(0, 1, 0), CellValue::fromText("Apples"));
    QVERIFY(workbook.undoStack()->isClean());
    workbook.undoStack()->redo();
    QCOMPARE(workbook.cellInput(0, 1, 0), QStringLiteral("=B2+1"));
    // Five signals: two edits, two undos and one redo.
    QCOMPARE(changed.count(), 5);
    // Undone back to the original, the saved cell reads as it was.
    workbook.undoStack()->undo();
    Workbook reread;
    LoadFromXlsxData(reread, SaveToXlsxData(workbook), QStringLiteral("undone.xlsx"));
    QCOMPARE(reread.value(0, 1, 0), CellValue::fromText("Apples"));
    QCOMPARE(reread.richText(0, 5, 0).text, QStringLiteral("Rich text"));
}

void TestXlsx::parsesCellInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formula");
    const int number = int(CellType::Number), text = int(CellType::Text), boolean = int(CellType::Boolean);
    // A formula sets no value, and its type stays Empty until calculated. The parsed formula
    // carries no leading "=".
    QTest::newRow("empty") << "" << int(CellType::Empty) << 0.0 << "" << "";
    QTest::newRow("integer") << "12" << number << 12.0 << "" << "";
    // Surrounding spaces are ignored and an exponent is read: -1.5e3 is -1500.
    QTest::newRow("exponent") << " -1.5e3 " << number << -1500.0 << "" << "";
    // A trailing percent divides by 100: 12% is 0.12.
    QTest::newRow("percent") << "12%" << number << 0.12 << "" << "";
    QTest::newRow("grouped digits are text") << "1,000" << text << 0.0 << "1,000" << "";
    QTest::newRow("infinity is text") << "inf" << text << 0.0 << "inf" << "";
    // A boolean keeps the number 1.0 beside its type.
    QTest::newRow("boolean") << "true" << boolean << 1.0 << "" << "";
    QTest::newRow("error") << "#N/A" << int(CellType::Error) << 0.0 << "" << "";
    QTest::newRow("formula") << "=SUM(A1:A3)" << int(CellType::Empty) << 0.0 << "" << "SUM(A1:A3)";
    // A lone "=" is text, not an empty formula.
    QTest::newRow("lone equals sign") << "=" << text << 0.0 << "=" << "";
    // A leading apostrophe is dropped and makes the rest text, so "'12" is the text 12.
    QTest::newRow("apostrophe") << "'12" << text << 0.0 << "12" << "";
    QTest::newRow("text") << "Pears" << text << 0.0 << "Pears" << "";
}

void TestXlsx::parsesCellInput()
{
    QFETCH(QString, input);
    QFETCH(int, type);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(QString, formula);
    CellValue value;
    QString parsedFormula;
    // The value and the formula are filled from the one input.
    ParseCellInput(input, value, parsedFormula);
    QCOMPARE(int(value.type), type);
    QCOMPARE(value.number, number);
    QCOMPARE(value.text, text);
    QCOMPARE(parsedFormula, formula);
    // What an editor shows reads back as the same value.
    Workbook workbook;
    workbook.setCellInput(0, 0, 0, input);
    CellValue again;
    // What cellInput gives must parse back to the stored value. For "'12" that is the text 12
    // again, not the number.
    ParseCellInput(workbook.cellInput(0, 0, 0), again, parsedFormula);
    QCOMPARE(again, workbook.value(0, 0, 0));
}

void TestXlsx::formatsValues_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("shown");
    QTest::newRow("General integer") << 1234567.0 << "General" << false << "1234567";
    QTest::newRow("General fraction") << 1.0 / 3 << "General" << false << "0.3333333333";
    QTest::newRow("General large") << 1.5e15 << "General" << false << "1.5E+15";
    // 2.5 under "0" shows 3, so halves round up.
    QTest::newRow("0") << 2.5 << BuiltinNumberFormatCode(1) << false << "3";
    QTest::newRow("0.00") << -2.345 << BuiltinNumberFormatCode(2) << false << "-2.35";
    QTest::newRow("#,##0") << 1234567.4 << BuiltinNumberFormatCode(3) << false << "1,234,567";
    QTest::newRow("#,##0.00") << 1234.5 << BuiltinNumberFormatCode(4) << false << "1,234.50";
    QTest::newRow("0%") << 0.256 << BuiltinNumberFormatCode(9) << false << "26%";
    QTest::newRow("0.00%") << 0.125 << BuiltinNumberFormatCode(10) << false << "12.50%";
    QTest::newRow("0.00E+00") << 12345.0 << BuiltinNumberFormatCode(11) << false << "1.23E+04";
    // 1.5 shows as a whole part and a one-digit fraction, "1 1/2".
    QTest::newRow("# ?/?") << 1.5 << BuiltinNumberFormatCode(12) << false << "1 1/2";
    QTest::newRow("?/? above 1") << 2.5 << "?/?" << false << "5/2";
    // 0.99999 with a one-digit denominator rounds to a whole 1, shown without a fraction.
    QTest::newRow("?/? near 1") << 0.99999 << "?/?" << false << "1";
    // A numerator beyond 64 bits and a ten-digit denominator overflowed, and a long
    // denominator was searched for seconds.
    QTest::newRow("?/? beyond 64 bits") << 1e20 << "?/?" << false << "100000000000000000000/1";
    // Up to ten denominator digits give 355/113 for pi.
    QTest::newRow("ten-digit denominator") << std::numbers::pi << "?/??????????" << false << "355/113";
    // Four percent signs multiply by 100 four times: 1e305 times 1e8 is past the largest double,
    // so the text is "#NUM!".
    QTest::newRow("% beyond a double") << 1e305 << "0%%%%" << false << "#NUM!";
    // Serial 45322 is 31 January 2024 in the 1900 system and 1 February 2028 in the 1904 system,
    // the dates of readsTheModel.
    QTest::newRow("m/d/yyyy") << 45322.0 << BuiltinNumberFormatCode(14) << false << "1/31/2024";
    QTest::newRow("1904 system") << 45322.0 << BuiltinNumberFormatCode(14) << true << "2/1/2028";
    // Serial 59 shows as 28 February 1900.
    QTest::newRow("before March 1900") << 59.0 << "yyyy-mm-dd" << false << "1900-02-28";
    QTest::newRow("d-mmm-yy") << 45322.0 << BuiltinNumberFormatCode(15) << false << "31-Jan-24";
    // 0.5625 of a day is 13.5 hours, 1:30 PM.
    QTest::newRow("h:mm AM/PM") << 0.5625 << BuiltinNumberFormatCode(18) << false << "1:30 PM";
    // 0.00001 of a day is 0.864 seconds, so 0.75001 rounds to 18:00:01.
    QTest::newRow("h:mm:ss") << 0.75001 << BuiltinNumberFormatCode(21) << false << "18:00:01";
    QTest::newRow("m/d/yyyy h:mm") << 45322.25 << BuiltinNumberFormatCode(22) << false << "1/31/2024 6:00";
    // Bracketed hours go past 24: 1.5 days is 36 hours.
    QTest::newRow("[h]:mm:ss") << 1.5 << BuiltinNumberFormatCode(46) << false << "36:00:00";
    QTest::newRow("d/m/yyyy") << 45322.0 << "d/m/yyyy" << false << "31/1/2024";
    // The second section is for negatives and shows no sign of its own.
    QTest::newRow("negative section") << -5.0 << "0.0;(0.0)" << false << "(5.0)";
    // The third section is for zero and here shows a literal.
    QTest::newRow("zero section") << 0.0 << "0;-0;\"none\"" << false << "none";
    // The colour is not part of the text, and the quoted literal follows the number.
    QTest::newRow("colour and literal") << 3.0 << "[Red]0\" kg\"" << false << "3 kg";
    // With one section, the minus sign comes after the "$" literal.
    QTest::newRow("currency") << -12.5 << "$#,##0.00" << false << "$-12.50";
    QTest::newRow("text format") << 42.0 << "@" << false << "42";
    // A code that does not parse shows the number as General would.
    QTest::newRow("unknown code") << 42.0 << "[" << false << "42";
}

void TestXlsx::formatsValues()
{
    QFETCH(double, number);
    QFETCH(QString, code);
    QFETCH(bool, date1904);
    QFETCH(QString, shown);
    QCOMPARE(FormatCellValue(CellValue::fromNumber(number), code, date1904), shown);
}

void TestXlsx::shiftsSharedFormulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("shifted");
    // Two rows down and one column right: B2 becomes C4.
    QTest::newRow("relative") << "B2*2" << 2 << 1 << "C4*2";
    // A "$" fixes its part: $B2 moves only its row, B$2 only its column, and $B$2 neither.
    QTest::newRow("absolute parts") << "$B2+B$2+$B$2" << 1 << 1 << "$B3+C$2+$B$2";
    // LOG10 is a function name and is not shifted as if it were a cell reference.
    QTest::newRow("range and function") << "SUM(A1:B2)+LOG10(A1)" << 1 << 0 << "SUM(A2:B3)+LOG10(A2)";
    // Whole columns move by columns and whole rows by rows, with "$" still fixing.
    QTest::newRow("whole columns and rows") << "SUM(B:B)+SUM($2:3)" << 1 << 1 << "SUM(C:C)+SUM($2:4)";
    // Text in double quotes stays, while references after a quoted or plain sheet name shift.
    QTest::newRow("strings and sheet names") << "\"A1\"&'A1 x'!A1&Sheet2!B1" << 1 << 0 << "\"A1\"&'A1 x'!A2&Sheet2!B2";
    // A1 shifted one row up leaves the sheet, and the formula becomes "#REF!".
    QTest::newRow("off the sheet") << "A1" << -1 << 0 << "#REF!";
}

void TestXlsx::shiftsSharedFormulas()
{
    QFETCH(QString, formula);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, shifted);
    QCOMPARE(ShiftFormulaReferences(formula, rows, columns), shifted);
}

void TestXlsx::refusesOtherExtensions()
{
    Workbook workbook;
    // Neither .xls, .ods nor a name without an extension is saved or loaded.
    for (const QString name : {"old.xls", "sheet.ods", "noextension"}) {
        try {
            SaveToFile(workbook, path(name));
            QFAIL("saved");
        } catch (const SpreadsheetError& error) {
            // The message must start with this text, and the full message is shown when it does
            // not.
            QVERIFY2(error.message().startsWith(u"Unsupported spreadsheet file format ("), qPrintable(error.message()));
        }
        // Loading each name throws SpreadsheetError as well.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, LoadFromFile(workbook, path(name)));
    }
}

void TestXlsx::failedSaveKeepsTheOriginal()
{
    Workbook workbook;
    LoadFromFile(workbook, m_corpus.at("handmade1900"));
    workbook.setCellInput(0, 0, 0, QStringLiteral("changed"));
    // A folder in place of the file, and a file in a folder that does not exist.
    QDir().mkpath(path("folder.xlsx"));
    for (const QString& target : QStringList{path("folder.xlsx"), path("missing/book.xlsx")}) {
        try {
            SaveToFile(workbook, target);
            QFAIL("saved");
        } catch (const SpreadsheetError& error) {
            // The error names the path it could not save to.
            QVERIFY2(error.message().contains(target), qPrintable(error.message()));
        }
    }
    // The folder in the target's place is still there afterwards.
    QVERIFY(QFileInfo(path("folder.xlsx")).isDir());
    // The edit stays unsaved: the undo stack is not marked clean.
    QVERIFY(!workbook.undoStack()->isClean());
}

void TestXlsx::saveKeepsPermissions()
{
    const QString target = path("permissions.xlsx");
    QFile::copy(m_corpus.at("handmade1900"), target);
    // Owner read and write, group read, and nothing for others.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QFile::setPermissions(target, permissions);
    Workbook workbook;
    LoadFromFile(workbook, target);
    workbook.setCellInput(0, 0, 0, QStringLiteral("changed"));
    SaveToFile(workbook, target);
    // Only the nine owner, group and other bits are compared, so Qt's flags for the current user
    // do not take part.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                          | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(target) & everyone, permissions);
    // A save that succeeds marks the undo stack clean.
    QVERIFY(workbook.undoStack()->isClean());
}

// A helper saves over a large workbook and is killed at a random moment of the save:
// the file is then either the old workbook or the completely saved new one.
void TestXlsx::killedSaveLeavesTheOriginalIntact()
{
    const QString target = path("killed.xlsx");
    // A 60000-row generated workbook, large enough that its save takes a while.
    const QByteArray original = GeneratedXlsx(60000);
    for (int round = 0; round < 8; ++round) {
        WriteAll(target, original);
        QProcess helper;
        helper.start(QStringLiteral(XLSX_HELPER), {QStringLiteral("edit-save"), target});
        // The kill is timed from the helper's first output.
        QVERIFY(helper.waitForReadyRead(60000));
        // The wait before the kill is random, below 50 ms in round 0 and below 750 ms in round 7.
        // SIGKILL cannot be caught, so the helper does nothing after it.
        QTest::qWait(int(QRandomGenerator::global()->bounded(50 + round * 100)));
        ::kill(pid_t(helper.processId()), SIGKILL);
        // The killed process is reaped before the file is read.
        helper.waitForFinished();
        const QByteArray bytes = ReadAll(target);
        // An untouched original is one of the two allowed outcomes.
        if (bytes == original)
            continue;
        Workbook workbook;
        LoadFromXlsxData(workbook, bytes, target);
        // Anything else must be the complete new file: A1 edited, and B60000 still the generated
        // 59999 * 1.25 + 1.25, which is 75000.
        QCOMPARE(workbook.value(0, 0, 0), CellValue::fromText("edited"));
        QCOMPARE(workbook.value(0, 59999, 1), CellValue::fromNumber(59999 * 1.25 + 1.25));
    }
}

void TestXlsx::rejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    const QByteArray handmade = HandmadeXlsx();
    // QByteArray::replace changes every occurrence in the one part named and leaves the other
    // parts as they are.
    const auto replaced = [&](const QString& part, const QByteArray& from, const QByteArray& to) {
        return HandmadeXlsx([&](const QString& name, QByteArray& bytes) {
            if (name == part)
                bytes.replace(from, to);
        });
    };
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QTest::newRow("empty file") << QByteArray() << "not a zip archive";
    QTest::newRow("text") << QByteArray("Item,Price\nApples,1.5\n") << "not a zip archive";
    // Half of a valid container is not read as a zip archive.
    QTest::newRow("truncated zip") << handmade.left(handmade.size() / 2) << "not a zip archive";
    QByteArray corrupted = handmade;
    // An XOR with 0x55 changes one byte 60 bytes after the first place the sheet's name appears,
    // and the reader must report the entry as damaged.
    corrupted[handmade.indexOf("xl/worksheets/sheet1.xml") + 60] ^= 0x55;
    QTest::newRow("damaged entry") << corrupted << "damaged";
    // A valid container whose only entry is a text file names no workbook part.
    QTest::newRow("zip without a workbook")
        << ReplaceZipParts({}, {{QStringLiteral("readme.txt"), "hello"}}) << "names no workbook part";
    QTest::newRow("not a spreadsheet") << replaced("xl/workbook.xml", "workbook", "document") << "not a workbook";
    QTest::newRow("malformed sheet") << replaced(sheet, "</sheetData>", "</sheetDat>") << "not well-formed XML";
    // The relationship points the sheet "Dates" at a part the container lacks.
    QTest::newRow("missing sheet part") << replaced("xl/_rels/workbook.xml.rels", "sheet2.xml", "sheet9.xml")
                                       << "part of the sheet \"Dates\" is missing";
    // XFD1048577 is one row past the last row of 1048576.
    QTest::newRow("reference beyond the last row") << replaced(sheet, "r=\"B2\"", "r=\"XFD1048577\"") << "XFD1048577";
    QTest::newRow("row number of a billion") << replaced(sheet, "<row r=\"7\"", "<row r=\"1000000000\"") << "row number";
    QTest::newRow("column range beyond the sheet") << replaced(sheet, "max=\"3\"", "max=\"99999\"") << "column range";
    // Index 400 names a shared string the table does not hold.
    QTest::newRow("missing shared string") << replaced(sheet, "<v>4</v>", "<v>400</v>") << "shared string 400";
    // 70 MiB of spaces compress to little inside the container, yet are more than the reader takes
    // uncompressed.
    QTest::newRow("bomb") << replaced(sheet, "<sheetData>", "<sheetData>" + QByteArray(70 * 1024 * 1024, ' '))
                          << "too large when uncompressed";
}

void TestXlsx::rejectsBadInput()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    const QString file = path("bad.xlsx");
    WriteAll(file, data);
    Workbook workbook;
    // The workbook holds text before the failed load, and it must keep it.
    workbook.setCellInput(0, 0, 0, QStringLiteral("kept"));
    try {
        LoadFromFile(workbook, file);
        QFAIL("loaded");
    } catch (const SpreadsheetError& error) {
        // Every message starts with the path and then gives the reason.
        QVERIFY2(error.message().startsWith("Cannot open the workbook \"" + file + "\". "), qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
    QCOMPARE(workbook.value(0, 0, 0), CellValue::fromText("kept"));
}

// Other programs' archives may date an entry differently in its two headers (as libzip
// did in our own saves): harmless, and the common programs read them.
void TestXlsx::readsEntriesWhoseHeadersDisagreeOnTheDate()
{
    QByteArray data = ReadAll(m_corpus.at("sheetjs-zero-dates"));
    // The file must begin with a zip local header, so offset 12 falls in that header.
    QVERIFY(data.startsWith("PK\x03\x04"));
    data[12] = 0x21;  // the first local header's date: 1 January 1980 instead of zero
    // libzip's strict open now rejects the container, but our reader must still load it.
    QVERIFY(!IsConsistentZip(data));
    Workbook workbook;
    LoadFromXlsxData(workbook, data, QStringLiteral("dates.xlsx"));
    QCOMPARE(workbook.value(0, 1, 0), CellValue::fromText("Apples"));
}

// A stated dimension is only a hint: a billion rows allocates nothing.
void TestXlsx::ignoresAbsurdDimensions()
{
    Workbook workbook;
    LoadFromXlsxData(workbook, HandmadeXlsx([](const QString& part, QByteArray& bytes) {
        if (part == u"xl/worksheets/sheet1.xml")
            bytes.replace("<dimension ref=\"A1:E7\"/>", "<dimension ref=\"A1:XFD1000000000\"/>");
    }), QStringLiteral("dimension.xlsx"));
    // The used range comes from the cells, A1:D7, not from the stated dimension.
    QCOMPARE(workbook.sheet(0).usedRange(), (CellRange{0, 0, 6, 3}));
}

void TestXlsx::boundsFrozenPanes_data()
{
    QTest::addColumn<QByteArray>("split");
    QTest::addColumn<int>("frozenRows");
    QTest::newRow("whole") << QByteArray("3") << 3;
    // A fractional split truncates: 2.75 gives 2 rows.
    QTest::newRow("fraction") << QByteArray("2.75") << 2;
    // A negative or non-numeric split freezes no rows.
    QTest::newRow("negative") << QByteArray("-4") << 0;
    QTest::newRow("not a number") << QByteArray("two") << 0;
    // Found by fuzzing: a split beyond any int was converted before it was bounded.
    QTest::newRow("beyond an int") << QByteArray("144444444444") << MaxRows;
    QTest::newRow("beyond the sheet") << QByteArray("1e99") << MaxRows;
}

// A frozen pane's split is read as a number of rows, bounded by the sheet.
void TestXlsx::boundsFrozenPanes()
{
    QFETCH(QByteArray, split);
    QFETCH(int, frozenRows);
    Workbook workbook;
    LoadFromXlsxData(workbook, HandmadeXlsx([&](const QString& part, QByteArray& bytes) {
        // Only the first sheet's pane is changed, replacing the hand-made split of 1.
        if (part == u"xl/worksheets/sheet1.xml")
            bytes.replace("<pane ySplit=\"1\"", "<pane ySplit=\"" + split + "\"");
    }), QStringLiteral("pane.xlsx"));
    QCOMPARE(workbook.sheet(0).frozenRows(), frozenRows);
}

void TestXlsx::failedSaveOnAFullOrReadOnlyDiskKeepsTheFile_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << false << "No space left on device";
    QTest::newRow("read-only disk") << true << "is not writable";
}

// On a really full disk, or a read-only one, a save fails with the reason and leaves the
// workbook file as it was, with no temporary file beside it.
void TestXlsx::failedSaveOnAFullOrReadOnlyDiskKeepsTheFile()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    // A 64 KiB disk of its own, and the test is skipped unless it is mounted.
    SmallDisk disk(64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    const QString target = disk.filePath(QStringLiteral("book.xlsx"));
    QVERIFY(QFile::copy(m_corpus.at("handmade1900"), target));
    const QByteArray original = ReadAll(target);
    Workbook workbook;
    LoadFromFile(workbook, target);
    workbook.setCellInput(0, 0, 0, QStringLiteral("changed"));
    // Either the disk is made read-only or it is filled, and disk.error() gives the reason when
    // that fails.
    QVERIFY2(readOnly ? disk.makeReadOnly() : disk.fill(), qPrintable(disk.error()));
    // The listing, hidden files included, is taken after filling, so a temporary file the save
    // left would show as a difference.
    const QStringList files = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);

    try {
        SaveToFile(workbook, target);
        QFAIL("saved");
    } catch (const SpreadsheetError& error) {
        QVERIFY2(error.message().startsWith("Cannot save the workbook \"" + target + "\". ")
                     && error.message().contains(reason),
                 qPrintable(error.message()));
    }
    // The workbook file keeps its original bytes.
    QCOMPARE(ReadAll(target), original);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), files);
    // The edit still counts as unsaved after the failure.
    QVERIFY(!workbook.undoStack()->isClean());

    if (!readOnly) { // room again: the same workbook saves
        // Removing the file named "filler" frees the room that filling took.
        QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        SaveToFile(workbook, target);
        Workbook saved;
        LoadFromFile(saved, target);
        // The reread file shows the edit, so the save after the failure wrote the whole workbook.
        QCOMPARE(saved.value(0, 0, 0), CellValue::fromText("changed"));
    }
}

// The tests run with a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
