// The spreadsheet window's comments, protection, links and pictures: the ribbon's
// commands as undoable steps, what the grid shows of them, and what is saved, read back
// by our reader and by LibreOffice.
#include "ExcelFrmDriver.h"
#include "LibreOffice.h"
#include "doubles/RecordingMessageBoxes.h"
#include "spreadsheet/model/SheetMarkup.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/view/SheetOverlay.h"
#include "spreadsheet/window/ExcelFrmU.h"
#include "spreadsheet/window/Ribbon.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QXmlStreamReader>
#include <QtTest>

// Tests the spreadsheet window's comment, protection, hyperlink and picture features from the
// outside: each test opens a TExcelFrm on a workbook written to a temporary folder, drives the
// ribbon, keyboard and mouse, then checks the model, the undo stack, the grid's pixels and what a
// saved file holds. A saved file is checked three ways: read back by our reader, re-serialized and
// opened as a zip, and converted to flat ODF by LibreOffice, whose XML the helpers below scan. The
// window's dialogs are replaced by lambdas that answer from the test's fields and record what they
// were asked, and init clears those fields before each test. CellPlace is declared a metatype so
// that it can serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(spreadsheet::CellPlace)

using spreadsheet::CellPlace;
using spreadsheet::Hyperlink;
using spreadsheet::Workbook;

namespace {

// The bytes of `xlsx` with `text` replaced by `replacement` in its part `part`.
QByteArray PatchPart(const QByteArray& xlsx, const QString& part, const QByteArray& text, const QByteArray& replacement)
{
    // The named part is read and patched in memory. QByteArray::replace changes every occurrence
    // of `text`, and it leaves the part unchanged when `text` is absent, so callers pick a marker
    // that occurs once, such as a closing tag.
    const spreadsheet::ZipReader zip(xlsx);
    QByteArray xml = zip.read(part);
    xml.replace(text, replacement);
    return spreadsheet::ReplaceZipParts(xlsx, {{part, xml}});
}

// A saved workbook with the sheets "Sheet1" and "Sheet2", its A1 holding 7.
QByteArray TwoSheets()
{
    // The workbook starts with one sheet. Its first sheet's XML is copied as a second part, so
    // Sheet2's A1 also holds 7.
    Workbook workbook;
    workbook.setCellInput(0, 0, 0, QStringLiteral("7"));
    QByteArray xlsx = SaveToXlsxData(workbook);
    const spreadsheet::ZipReader zip(xlsx);
    // Adding the part alone is not enough for a reader to find the sheet. The three patches below
    // list it in workbook.xml, give it a relationship whose id matches that entry ("rId9" in
    // both), and declare its content type.
    xlsx = spreadsheet::ReplaceZipParts(xlsx, {{QStringLiteral("xl/worksheets/sheet2.xml"), zip.read(QStringLiteral("xl/worksheets/sheet1.xml"))}});
    xlsx = PatchPart(xlsx, QStringLiteral("xl/workbook.xml"), "</sheets>", R"(<sheet name="Sheet2" sheetId="2" r:id="rId9"/></sheets>)");
    xlsx = PatchPart(xlsx, QStringLiteral("xl/_rels/workbook.xml.rels"), "</Relationships>",
                     R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/></Relationships>)");
    return PatchPart(xlsx, QStringLiteral("[Content_Types].xml"), "</Types>",
                     R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)");
}

// The attributes of each element `name` ("draw:frame") of the flat ODF, in order.
QList<QHash<QString, QString>> Elements(const QString& fods, const QString& name)
{
    // One hash is appended for every matching start element, nested ones included, even when it
    // has no attributes, so the list's size counts the elements.
    QList<QHash<QString, QString>> found;
    QXmlStreamReader xml(fods);
    while (!xml.atEnd()) {
        // qualifiedName keeps the prefix as written in the file, so `name` must use the same
        // prefix LibreOffice writes, for example "text:a" or "table:table".
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.qualifiedName() != name)
            continue;
        QHash<QString, QString>& attributes = found.emplace_back();
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
    }
    return found;
}

// A picture's frame in the flat ODF's first table: the cell it is anchored in, its
// attributes, and whether it holds an image.
struct Frame {
    int row = 0;
    int column = 0;
    QHash<QString, QString> attributes;
    bool hasImage = false;
};

// Walks the flat ODF in document order and tracks which row and column each cell start element
// occupies. Each frame is given the position of the latest cell, which is the cell it is nested
// in.
QList<Frame> Frames(const QString& fods)
{
    QList<Frame> frames;
    QXmlStreamReader xml(fods);
    // row and column begin at -1, so a frame found before any row or cell is reported at (-1, -1).
    // nextRow and nextColumn hold the index the next row or cell will take.
    int tables = 0, row = -1, column = -1, nextRow = 0, nextColumn = 0;
    // A missing repeat attribute counts as one. A row with number-rows-repeated="3" at nextRow 0
    // becomes row 0 and moves nextRow to 3.
    const auto repeated = [&](const char* name) {
        const QStringView count = xml.attributes().value(QLatin1String(name));
        return count.isEmpty() ? 1 : count.toInt();
    };
    // The loop stops at the start of a second table, so only frames from the first sheet are
    // collected.
    while (!xml.atEnd() && tables < 2) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.qualifiedName();
        if (name == u"table:table") {
            // The first table only increments the counter. Row counting carries on from zero
            // because no row has been seen yet.
            ++tables;
        } else if (name == u"table:table-row") {
            row = nextRow;
            nextRow += repeated("table:number-rows-repeated");
            // Column counting starts again for every row.
            nextColumn = 0;
        } else if (name == u"table:table-cell" || name == u"table:covered-table-cell") {
            column = nextColumn;
            nextColumn += repeated("table:number-columns-repeated");
        } else if (name == u"draw:frame") {
            Frame& frame = frames.emplace_back(Frame{row, column, {}, false});
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                frame.attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
        } else if (name == u"draw:image" && !frames.isEmpty()) {
            frames.back().hasImage = true;
        }
    }
    return frames;
}

// A length of the flat ODF ("1.0583cm", "0.4167in") in pixels at 96 dpi.
double Pixels(QStringView length)
{
    // Only "cm" and "mm" are recognized. Every other length is taken as inches with a two-letter
    // unit. For example, 1.0583cm is 1.0583 / 2.54 ≈ 0.4167 in, which is 0.4167 × 96 ≈ 40 pixels.
    const double inches = length.endsWith(u"cm") ? length.chopped(2).toDouble() / 2.54
                          : length.endsWith(u"mm") ? length.chopped(2).toDouble() / 25.4
                                                   : length.chopped(2).toDouble();
    return inches * 96;
}

} // namespace

// Every test function opens its own window through OpenWindow. The members below hold the answers
// the window's dialog hooks give and record what they were asked.
class ExcelFrmReviewTest : public QObject {
    Q_OBJECT

    // A window on `xlsx` (a workbook whose A1 holds 7 by default), its dialogs answered by
    // the test.
    std::unique_ptr<TExcelFrm> OpenWindow(const QByteArray& xlsx = {})
    {
        // The file at m_path is rewritten on every call, so each window starts from the workbook
        // passed in. If the file cannot be opened, nullptr is returned.
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        if (xlsx.isEmpty()) {
            Workbook workbook;
            workbook.setCellInput(0, 0, 0, QStringLiteral("7"));
            file.write(SaveToXlsxData(workbook));
        } else {
            file.write(xlsx);
        }
        file.close();
        auto window = std::make_unique<TExcelFrm>(m_boxes);
        window->LoadWorkbook(m_path);
        // askForPath ignores its arguments and returns whatever path SaveAs last stored.
        window->askForPath = [this](bool, const QString&) { return m_savedPath; };
        // A reset m_answer stands for a cancelled dialog. An empty string stands for an empty
        // answer, which the structure protection test uses as "no password".
        window->askForComment = [this](const QString&) { return m_answer; };
        // Each password prompt records its purpose, so tests can check which prompts were shown,
        // and in what order.
        window->askForPassword = [this](const QString& purpose) {
            m_asked.append(purpose);
            return m_answer;
        };
        window->askForPicture = [this] { return m_picturePath; };
        // The dialog records the display text it is offered. The link it returns takes the range
        // of the current link, so tests can give m_link without a range and it still lands on the
        // current cell.
        window->askForHyperlink = [this](const Hyperlink& current) {
            m_asked.append(current.display);
            std::optional<Hyperlink> link = m_link;
            if (link)
                link->range = current.range;
            return link;
        };
        // Links are recorded here instead of opened, so following an external link can be checked
        // without launching anything.
        window->openUrl = [this](const QUrl& address) { m_opened.append(address); };
        // The window is given a size and shown so that the grid has real geometry. visualRect,
        // mouse events and grab all depend on it.
        window->resize(900, 600);
        window->show();
        return window;
    }

    // What the grid shows over its viewport, pictures and comments included, in the
    // viewport's coordinates.
    static QImage Shown(spreadsheet::SheetGrid& grid) { return grid.grab(grid.viewport()->geometry()).toImage(); }

    // Saves the window's workbook as `name` and reads it back with our reader.
    std::unique_ptr<Workbook> SaveAs(TExcelFrm& window, const QString& name)
    {
        // m_savedPath is set before saving. The askForPath hook returns it, and the LibreOffice
        // conversions later in each test read the file at this path.
        m_savedPath = m_dir.filePath(name);
        return ::SaveAs(window, m_savedPath);
    }

    // m_dir must be declared before m_path. Members are initialized in declaration order, and
    // m_path's initializer calls m_dir.filePath.
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("Data.xlsx"));
    QString m_savedPath;
    std::optional<QString> m_answer;
    QString m_picturePath;
    std::optional<Hyperlink> m_link;
    QStringList m_asked;
    QList<QUrl> m_opened;
    // The message boxes the window shows are recorded here in order, and tests compare their count
    // and text.
    RecordingMessageBoxes m_boxes;

private slots:
    // QtTest calls init before each test function. Clearing the answers and recordings here keeps
    // one test's dialog answers and message boxes from reaching the next.
    void init()
    {
        m_boxes = {};
        m_answer.reset();
        m_link.reset();
        m_asked.clear();
        m_opened.clear();
    }

    // ---- Comments ----

    // New, edit and delete are one step each; the author stays the first writer's.
    void commentCommandsAreUndoableSteps()
    {
        const auto window = OpenWindow();
        Grid(*window).setCurrentCell(1, 1);
        // With no comment on B2 yet, EditComment starts disabled. It becomes enabled once
        // NewComment has added a comment.
        QVERIFY(!window->ribbon()->action("EditComment")->isEnabled());
        m_answer = QStringLiteral("Check this");
        Run(*window, "NewComment");
        const spreadsheet::Comment* comment = Book(*window).sheet(0).commentAt(1, 1);
        QVERIFY(comment);
        QCOMPARE(comment->text.text, QStringLiteral("Check this"));
        const QString author = comment->author;
        // The author is not given by the test, so only its presence is checked. The edit must keep
        // that same author.
        QVERIFY(!author.isEmpty());
        QVERIFY(window->ribbon()->action("EditComment")->isEnabled());
        m_answer = QStringLiteral("Checked");
        Run(*window, "EditComment");
        QCOMPARE(Book(*window).sheet(0).commentAt(1, 1)->text.text, QStringLiteral("Checked"));
        QCOMPARE(Book(*window).sheet(0).commentAt(1, 1)->author, author);
        m_answer.reset();   // cancelled: nothing changes
        Run(*window, "EditComment");
        // The cancelled edit must not leave a step. Only new, edit and delete are counted, which
        // makes three steps.
        Run(*window, "DeleteComments");
        QVERIFY(!Book(*window).sheet(0).commentAt(1, 1));
        QCOMPARE(Steps(*window), 3);
        // The steps are undone in reverse: first the delete, then the edit, then the creation,
        // which leaves the sheet with no comments.
        Book(*window).undoStack()->undo();
        QCOMPARE(Book(*window).sheet(0).commentAt(1, 1)->text.text, QStringLiteral("Checked"));
        Book(*window).undoStack()->undo();
        QCOMPARE(Book(*window).sheet(0).commentAt(1, 1)->text.text, QStringLiteral("Check this"));
        Book(*window).undoStack()->undo();
        QVERIFY(Book(*window).sheet(0).comments().empty());
    }

    // Next and Previous go through the comments by rows, then columns, from sheet to sheet
    // and round from the last to the first.
    void commentsAreVisitedInOrder_data()
    {
        // CellPlace is listed as sheet, row, column, the order the test passes them to setComment.
        // Comments sit at sheet 0 (1,0), (1,3), (4,0) and at sheet 1 (0,2).
        QTest::addColumn<CellPlace>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<CellPlace>("expected");
        QTest::newRow("next in the row") << CellPlace{0, 1, 0} << true << CellPlace{0, 1, 3};
        // D2 at (1,3) is followed by A5 at (4,0), although column 0 comes before column 3, because
        // rows are compared first.
        QTest::newRow("next row before a later column") << CellPlace{0, 1, 3} << true << CellPlace{0, 4, 0};
        QTest::newRow("on to the next sheet") << CellPlace{0, 4, 0} << true << CellPlace{1, 0, 2};
        QTest::newRow("round to the first") << CellPlace{1, 0, 2} << true << CellPlace{0, 1, 0};
        // C3 at (2,2) has no comment. The search moves on from C3 itself, so it finds A5 and skips
        // the comments in row 1.
        QTest::newRow("from a cell without one") << CellPlace{0, 2, 2} << true << CellPlace{0, 4, 0};
        QTest::newRow("previous") << CellPlace{0, 4, 0} << false << CellPlace{0, 1, 3};
        QTest::newRow("back to the previous sheet") << CellPlace{1, 0, 2} << false << CellPlace{0, 4, 0};
        QTest::newRow("round to the last") << CellPlace{0, 1, 0} << false << CellPlace{1, 0, 2};
    }

    void commentsAreVisitedInOrder()
    {
        QFETCH(CellPlace, from);
        QFETCH(bool, forward);
        QFETCH(CellPlace, expected);
        const auto window = OpenWindow(TwoSheets());
        Workbook& book = Book(*window);
        // The comments are added out of order, so the visiting order must come from their
        // positions and not from the order of insertion.
        for (const CellPlace& place : {CellPlace{0, 4, 0}, {0, 1, 3}, {0, 1, 0}, {1, 0, 2}})
            book.setComment(place.sheet, place.row, place.column, QStringLiteral("Ann"), {QStringLiteral("Note"), {}});
        window->sheet()->showSheet(from.sheet);
        Grid(*window).setCurrentCell(from.row, from.column);
        Run(*window, forward ? "NextComment" : "PreviousComment");
        // The current sheet, row and column together are compared with the expected place, so
        // landing on the right cell of the wrong sheet fails.
        QCOMPARE((CellPlace{window->sheet()->currentSheet(), Grid(*window).currentRow(), Grid(*window).currentColumn()}),
                 expected);
    }

    // Saved as a comments part with its legacy drawing; our reader and LibreOffice read
    // the author and the text. Comments the file had are replaced, not repeated.
    void commentsAreSavedAndReadBack()
    {
        const auto window = OpenWindow();
        Workbook& book = Book(*window);
        // The text includes &, < and >, which the saved XML must escape. The single run below
        // makes the first four characters, "Bold", bold in Tahoma.
        spreadsheet::RichText rich{QStringLiteral("Bold and plain & <odd>"), {}};
        spreadsheet::TextRun bold;
        bold.length = 4;
        bold.font.bold = true;
        bold.font.name = QStringLiteral("Tahoma");
        rich.runs.push_back(bold);
        book.setComment(0, 1, 1, QStringLiteral("Ann Smith"), rich);
        book.setComment(0, 3, 0, QStringLiteral("Bob"), {QStringLiteral("Second"), {}});
        auto saved = SaveAs(*window, QStringLiteral("Comments.xlsx"));
        // The comparison covers the rich text runs and the authors as well as the plain text of
        // the comments.
        QCOMPARE(saved->sheet(0).comments(), book.sheet(0).comments());
        // The read-back workbook is serialized again and opened as a zip, to check which parts the
        // writer produces.
        const spreadsheet::ZipReader zip(SaveToXlsxData(*saved));
        QVERIFY(zip.contains(QStringLiteral("xl/comments1.xml")));
        QVERIFY(zip.contains(QStringLiteral("xl/drawings/vmlDrawing1.vml")));

        // (LibreOffice 7.4 reads no comment's author from any xlsx file.)
        const QString fods = LibreOfficeFods(m_savedPath, m_dir.filePath(QStringLiteral("lo-comments")), m_dir.filePath(QStringLiteral("profile")));
        // LibreOffice must find both comments, and it must show the escaped characters decoded
        // back to the original text.
        QCOMPARE(Elements(fods, QStringLiteral("office:annotation")).size(), 2);
        QVERIFY2(fods.contains(u">Bold and plain &amp; &lt;odd&gt;</text:p>"), qPrintable(fods));
        QVERIFY(fods.contains(u">Second</text:p>"));

        // Edited again in the saved file: its own parts are rewritten; deleting them all
        // takes the parts out.
        window->LoadWorkbook(m_savedPath);
        Book(*window).setComment(0, 3, 0, QStringLiteral("Bob"), {QStringLiteral("Changed"), {}});
        auto edited = SaveAs(*window, QStringLiteral("Edited.xlsx"));
        QCOMPARE(edited->sheet(0).comments().size(), std::size_t(2));
        QCOMPARE(edited->sheet(0).commentAt(3, 0)->text.text, QStringLiteral("Changed"));
        // If the writer added its comments next to the file's existing ones instead of rewriting
        // them, a second comments part would appear here.
        QVERIFY(!spreadsheet::ZipReader(SaveToXlsxData(*edited)).contains(QStringLiteral("xl/comments2.xml")));
        // The range covers rows and columns 0 to 10, so both comments, at (1,1) and (3,0), are
        // deleted.
        Book(*window).deleteComments(0, {0, 0, 10, 10});
        auto emptied = SaveAs(*window, QStringLiteral("Emptied.xlsx"));
        QVERIFY(emptied->sheet(0).comments().empty());
        const spreadsheet::ZipReader emptiedZip(SaveToXlsxData(*emptied));
        QVERIFY(!emptiedZip.contains(QStringLiteral("xl/comments1.xml")));
        // With no comments left, both the comments part and the sheet's reference to its legacy
        // drawing must be gone.
        QVERIFY(!emptiedZip.read(QStringLiteral("xl/worksheets/sheet1.xml")).contains("legacyDrawing"));
    }

    // A commented cell has a red mark in its top right corner; its box shows beside it
    // on hover, and every box while all are shown.
    void gridShowsComments()
    {
        const auto window = OpenWindow();
        spreadsheet::SheetGrid& grid = Grid(*window);
        Book(*window).setComment(0, 1, 1, QStringLiteral("Ann"), {QStringLiteral("Look here"), {}});
        Book(*window).setComment(0, 6, 3, QStringLiteral("Ann"), {QStringLiteral("And here"), {}});
        // The current cell is moved off B2 so that the selection's highlight does not cover B2's
        // corner.
        grid.setCurrentCell(0, 0);
        const QRect cell = grid.visualRect(grid.model()->index(1, 1));
        QImage image = Shown(grid);
        // The mark's red channel is 0xD0 one pixel inside B2's top-right corner. The same value at
        // the top-left corner would mean the whole cell was tinted.
        QCOMPARE(image.pixelColor(cell.right() - 1, cell.top() + 1).red(), 0xD0);
        QVERIFY(image.pixelColor(cell.left() + 1, cell.top() + 1).red() != 0xD0);

        spreadsheet::SheetOverlay& overlay = *grid.overlay();
        const QRect box = overlay.commentRect(1, 1);
        QVERIFY(box.left() > cell.right());
        const QColor commentFill(0xFF, 0xFF, 0xE1);
        // Before any hover, a point on the box's right-hand side must not show the comment fill.
        // The box's centre is avoided, since it may overlap the cell.
        QVERIFY(Shown(grid).pixelColor(box.center() + QPoint(box.width() / 3, 0)) != commentFill);
        // Hovering B2 shows only B2's box. The comment at (6,3) stays hidden.
        QTest::mouseMove(grid.viewport(), cell.center());
        QCOMPARE(Shown(grid).pixelColor(box.right() - 3, box.bottom() - 3), commentFill);
        const QRect other = overlay.commentRect(6, 3);
        QVERIFY(Shown(grid).pixelColor(other.right() - 3, other.bottom() - 3) != commentFill);
        Run(*window, "ShowComments");
        QVERIFY(window->ribbon()->action("ShowComments")->isChecked());
        // The mouse moves to A10, which has no comment. Any box that still shows does so because
        // of ShowComments and not because of hover.
        QTest::mouseMove(grid.viewport(), grid.visualRect(grid.model()->index(9, 0)).center());
        image = Shown(grid);
        QCOMPARE(image.pixelColor(other.right() - 3, other.bottom() - 3), commentFill);
        QCOMPARE(image.pixelColor(box.right() - 3, box.bottom() - 3), commentFill);
    }

    // ---- Protection ----

    // A protected sheet refuses edits of its locked cells in the model and in the grid;
    // unlocked cells take them. Unprotecting asks for the password.
    void protectedSheetRefusesLockedCells()
    {
        const auto window = OpenWindow();
        Workbook& book = Book(*window);
        spreadsheet::SheetGrid& grid = Grid(*window);
        // Only C3 is unlocked. Every other cell keeps the default, which is locked once the sheet
        // is protected.
        book.changeFormat(0, {2, 2, 2, 2}, QStringLiteral("Unlock"), [](spreadsheet::FormatParts& parts, const auto&) {
            parts.format.locked = false;
        });
        m_answer = QStringLiteral("secret");
        Run(*window, "ProtectSheet");
        QVERIFY(window->ribbon()->action("ProtectSheet")->isChecked());
        QVERIFY(book.isCellProtected(0, 0, 0) && !book.isCellProtected(0, 2, 2));
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError, book.setCellInput(0, 0, 0, QStringLiteral("8")));
        // The merge is refused because its range, rows and columns 3 to 4, consists of locked
        // cells.
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError, book.mergeCells(0, {3, 3, 4, 4}));
        // Its comments, links and pictures stay as they are, also on unlocked cells.
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError,
                                 book.setComment(0, 2, 2, QStringLiteral("Ann"), {QStringLiteral("Note"), {}}));
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError,
                                 book.setHyperlink(0, {{2, 2, 2, 2}, QStringLiteral("https://example.com"), {}, {}, QStringLiteral("x")}));
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError,
                                 book.changeFormat(0, {0, 0, 1, 1}, QStringLiteral("Bold"),
                                                   [](spreadsheet::FormatParts& parts, const auto&) { parts.font.bold = true; }));
        book.setCellInput(0, 2, 2, QStringLiteral("free"));
        QCOMPARE(book.cellInput(0, 2, 2), QStringLiteral("free"));

        // The grid opens no editor on a locked cell, and says why.
        grid.setFocus();
        grid.setCurrentCell(0, 0);
        QTest::keyClick(&grid, Qt::Key_F2);
        // No editor widget may be opened for locked A1 on F2. The Delete key below must leave A1's
        // input unchanged as well.
        QVERIFY(!grid.indexWidget(grid.currentIndex()));
        QTest::keyClick(&grid, Qt::Key_Delete);
        QCOMPARE(book.cellInput(0, 0, 0), QStringLiteral("7"));
        // QTRY_COMPARE waits for the two refusals, one for F2 and one for Delete. The first
        // message must name the cell and say that it is protected.
        QTRY_COMPARE(m_boxes.shown.size(), 2);
        QVERIFY2(m_boxes.shown[0].text.contains(u"A1") && m_boxes.shown[0].text.contains(u"protected"),
                 qPrintable(m_boxes.shown[0].text));
        grid.setCurrentCell(2, 2);
        QTest::keyClick(&grid, Qt::Key_F2);
        QVERIFY(grid.indexWidget(grid.currentIndex()));
        // Escape closes the editor on C3 without committing anything.
        QTest::keyClick(grid.indexWidget(grid.currentIndex()), Qt::Key_Escape);

        m_answer = QStringLiteral("wrong");
        // Unprotecting with the wrong password shows a third message box and leaves the sheet
        // protected.
        Run(*window, "ProtectSheet");
        QTRY_COMPARE(m_boxes.shown.size(), 3);
        QVERIFY(book.sheet(0).protection().on);
        m_answer = QStringLiteral("secret");
        Run(*window, "ProtectSheet");
        QVERIFY(!book.sheet(0).protection().on);
        // A password is asked once to protect and once for each unprotect attempt.
        QCOMPARE(m_asked, (QStringList{"Protect Sheet", "Unprotect Sheet", "Unprotect Sheet"}));
        // Unprotecting is an undoable step, so undo turns protection back on.
        book.undoStack()->undo();
        QVERIFY(book.sheet(0).protection().on);
    }

    // The SHA-512 hash is saved and read back (our reader, LibreOffice sees the sheet
    // protected); the legacy 16-bit hash of older files is read too.
    void sheetProtectionIsSavedAndReadBack()
    {
        const auto window = OpenWindow();
        m_answer = QStringLiteral("secret");
        Run(*window, "ProtectSheet");
        auto saved = SaveAs(*window, QStringLiteral("Protected.xlsx"));
        const spreadsheet::SheetProtection& protection = saved->sheet(0).protection();
        QVERIFY(protection.on);
        QCOMPARE(protection.password.algorithm, QStringLiteral("SHA-512"));
        QCOMPARE(protection.password.spinCount, 100000);
        // The test requires a 16-byte salt and 100000 spin iterations. The hash must match
        // "secret" exactly, and the comparison is case-sensitive.
        QCOMPARE(protection.password.salt.size(), 16);
        QVERIFY(spreadsheet::PasswordMatches(protection.password, QStringLiteral("secret")));
        QVERIFY(!spreadsheet::PasswordMatches(protection.password, QStringLiteral("Secret")));
        // The read-back workbook enforces the protection itself, so locked cells still refuse
        // edits.
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError, saved->setCellInput(0, 0, 0, QStringLiteral("1")));
        const QList<QHash<QString, QString>> tables = Elements(LibreOfficeFods(m_savedPath, m_dir.filePath("lo-protect"), m_dir.filePath(QStringLiteral("profile"))),
                                                            QStringLiteral("table:table"));
        QVERIFY(!tables.isEmpty());
        QCOMPARE(tables[0].value(QStringLiteral("table:protected")), QStringLiteral("true"));

        // A legacy sheetProtection element with only the 16-bit password attribute is inserted
        // before the sheet data.
        const QByteArray legacy = PatchPart(SaveToXlsxData(*saved), QStringLiteral("xl/worksheets/sheet1.xml"), "<sheetData",
                                            R"(<sheetProtection password="83AF" sheet="1"/><sheetData)");
        Workbook old;
        // The saved SHA-512 element is renamed so that a reader ignores it, which leaves only the
        // legacy hash. The match assumes the writer puts algorithmName first.
        LoadFromXlsxData(old, PatchPart(legacy, QStringLiteral("xl/worksheets/sheet1.xml"),
                                       QByteArray("<sheetProtection algorithmName"), "<ignored algorithmName"),
                             QStringLiteral("legacy"));
        QCOMPARE(old.sheet(0).protection().password.legacy, std::uint16_t(0x83AF));
        // The legacy value from the file must equal our own hash of "password". Unprotecting with
        // "password" succeeds and any other password throws.
        QCOMPARE(spreadsheet::LegacyPasswordHash(QStringLiteral("password")), std::uint16_t(0x83AF));
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError, old.unprotectSheet(0, QStringLiteral("wrong")));
        old.unprotectSheet(0, QStringLiteral("password"));
        QVERIFY(!old.sheet(0).protection().on);
    }

    // A protected structure refuses sheet changes and is saved. (LibreOffice 7.4 shows
    // no workbook's structure protection, in flat ODF nor in xlsx, so it is not asked.)
    void workbookStructureProtection()
    {
        const auto window = OpenWindow();
        // An empty string is not a cancel, which would be a reset m_answer. It protects the
        // structure without a password.
        m_answer = QString();   // no password
        Run(*window, "ProtectWorkbook");
        QVERIFY(window->ribbon()->action("ProtectWorkbook")->isChecked());
        // checkStructureEditable throws while the structure is protected. Once protection is off
        // it returns normally, as the last call checks.
        QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError, Book(*window).checkStructureEditable());
        auto saved = SaveAs(*window, QStringLiteral("Structure.xlsx"));
        QVERIFY(saved->workbookProtection().structure);
        QVERIFY(saved->workbookProtection().password.isEmpty());
        // With no password set, the second run turns protection off without prompting, so only the
        // first prompt is recorded.
        Run(*window, "ProtectWorkbook");   // no password: nothing asked
        QVERIFY(!Book(*window).workbookProtection().structure);
        QCOMPARE(m_asked, QStringList{"Protect Workbook"});
        Book(*window).checkStructureEditable();
    }

    // ---- Links ----

    // Links to addresses and to places: the cell shows the text, the grid follows them on
    // Ctrl+click, and they are saved, read back by our reader and by LibreOffice.
    void hyperlinksAreFollowedAndSaved()
    {
        const auto window = OpenWindow(TwoSheets());
        spreadsheet::SheetGrid& grid = Grid(*window);
        grid.setCurrentCell(0, 0);
        // The last field is the display text, which is written into the cell. The address contains
        // & to check escaping in the saved file.
        m_link = Hyperlink{{}, QStringLiteral("https://example.com/page?a=1&b=2"), {}, QStringLiteral("Open the page"),
                           QStringLiteral("Example")};
        Run(*window, "InsertHyperlink");
        // The dialog is offered A1's current text "7" as the display. The link and its new text
        // together form one step.
        QCOMPARE(m_asked, QStringList{"7"});   // the cell's text is offered
        QCOMPARE(Book(*window).cellInput(0, 0, 0), QStringLiteral("Example"));
        QCOMPARE(Steps(*window), 1);
        grid.setCurrentCell(2, 1);
        // This one is a link to a place, with no address. The place is Sheet2!C4.
        m_link = Hyperlink{{}, {}, QStringLiteral("Sheet2!C4"), {}, QStringLiteral("To Sheet2")};
        Run(*window, "InsertHyperlink");
        grid.setCurrentCell(3, 1);
        // The relative address report.pdf must be resolved against the folder of the open workbook
        // when it is followed.
        m_link = Hyperlink{{}, QStringLiteral("report.pdf"), {}, {}, QStringLiteral("Report")};
        Run(*window, "InsertHyperlink");

        // Ctrl is held during the click because a plain click only selects the cell.
        const auto ctrlClick = [&](int row, int column) {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                              grid.visualRect(grid.model()->index(row, column)).center());
        };
        ctrlClick(0, 0);
        ctrlClick(3, 1);
        // Only the two external links reach openUrl. The relative one arrives as a local file in
        // m_dir.
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/page?a=1&b=2")),
                                        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("report.pdf")))}));
        // Following the link to a place calls no openUrl. It switches to Sheet2, whose index is 1,
        // and selects C4, which is row 3, column 2.
        ctrlClick(2, 1);
        QCOMPARE(window->sheet()->currentSheet(), 1);
        QCOMPARE(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(3, 2));
        // The first sheet is shown again, back where the links are.
        window->sheet()->showSheet(0);

        auto saved = SaveAs(*window, QStringLiteral("Links.xlsx"));
        QCOMPARE(saved->sheet(0).hyperlinks(), Book(*window).sheet(0).hyperlinks());
        QCOMPARE(saved->cellInput(0, 2, 1), QStringLiteral("To Sheet2"));
        const QList<QHash<QString, QString>> links = Elements(LibreOfficeFods(m_savedPath, m_dir.filePath("lo-links"), m_dir.filePath(QStringLiteral("profile"))),
                                                           QStringLiteral("text:a"));
        QStringList addresses;
        for (const QHash<QString, QString>& link : links)
            addresses.append(link.value(QStringLiteral("xlink:href")));
        QVERIFY2(addresses.contains(u"https://example.com/page?a=1&b=2"), qPrintable(addresses.join(u' ')));
        // LibreOffice writes a link to a place as an href that starts with '#'.
        QVERIFY2(std::any_of(addresses.begin(), addresses.end(), [](const QString& a) { return a.startsWith(u'#') && a.contains(u"Sheet2"); }),
                 qPrintable(addresses.join(u' ')));
        QVERIFY(std::any_of(addresses.begin(), addresses.end(), [](const QString& a) { return a.endsWith(u"report.pdf"); }));

        // Undone, the link and its text go together.
        Book(*window).undoStack()->undo();
        Book(*window).undoStack()->undo();
        QVERIFY(!Book(*window).sheet(0).hyperlinkAt(2, 1));
        QCOMPARE(Book(*window).cellInput(0, 2, 1), QString());
    }

    // ---- Pictures ----

    // Inserted at the current cell at its size; moved and resized with the mouse and
    // deleted with Delete, each one step; saved as a drawing that LibreOffice shows.
    void picturesAreInsertedMovedAndSaved()
    {
        // The picture is a plain 40 × 30 green fill, so any pixel inside it is expected to be that
        // green.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(0x20, 0xA0, 0x40));
        m_picturePath = m_dir.filePath(QStringLiteral("green.png"));
        QVERIFY(picture.save(m_picturePath));
        const auto window = OpenWindow();
        spreadsheet::SheetGrid& grid = Grid(*window);
        spreadsheet::SheetOverlay& overlay = *grid.overlay();
        grid.setCurrentCell(1, 1);
        // InsertPicture takes its path from m_picturePath through askForPicture and places the
        // picture at the current cell, B2.
        Run(*window, "InsertPicture");
        const auto& pictures = Book(*window).sheet(0).pictures();
        QCOMPARE(pictures.size(), std::size_t(1));
        QCOMPARE(std::pair(pictures[0].row, pictures[0].column), std::pair(1, 1));
        const QRect cell = grid.visualRect(grid.model()->index(1, 1));
        // Its top-left corner lies at B2's corner and its size is the image's own 40 × 30 pixels.
        QCOMPARE(overlay.pictureRect(0), QRect(cell.topLeft(), QSize(40, 30)));
        QCOMPARE(Shown(grid).pixelColor(cell.topLeft() + QPoint(20, 15)), QColor(0x20, 0xA0, 0x40));

        // Moved by 30 and 25 pixels, then its corner handle dragged out by 20 and 10.
        const QPoint inside = cell.topLeft() + QPoint(10, 10);
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, inside);
        QTest::mouseMove(grid.viewport(), inside + QPoint(30, 25));
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, inside + QPoint(30, 25));
        QCOMPARE(overlay.pictureRect(0), QRect(cell.topLeft() + QPoint(30, 25), QSize(40, 30)));
        // Two pixels inside the bottom-right corner is on the resize handle. Dragging it by (20,
        // 10) turns 40 × 30 into 60 × 40 and leaves the corner where it was.
        const QPoint handle = overlay.pictureRect(0).bottomRight() - QPoint(2, 2);
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, handle);
        QTest::mouseMove(grid.viewport(), handle + QPoint(20, 10));
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, handle + QPoint(20, 10));
        QCOMPARE(overlay.pictureRect(0), QRect(cell.topLeft() + QPoint(30, 25), QSize(60, 40)));
        // Insert, move and resize each count as one step.
        QCOMPARE(Steps(*window), 3);
        QCOMPARE(grid.currentIndex(), grid.model()->index(1, 1));   // the clicks did not select cells

        auto saved = SaveAs(*window, QStringLiteral("Picture.xlsx"));
        QCOMPARE(saved->sheet(0).pictures().size(), std::size_t(1));
        const spreadsheet::Picture& read = saved->sheet(0).pictures()[0];
        const spreadsheet::Picture& placed = pictures[0];
        // Anchor cell, offsets and size, all in EMU, must all read back exactly. The image bytes
        // must also be equal.
        QCOMPARE((std::tuple{read.row, read.column, read.x, read.y, read.width, read.height}),
                 (std::tuple{placed.row, placed.column, placed.x, placed.y, placed.width, placed.height}));
        QCOMPARE(read.image, placed.image);
        // LibreOffice anchors the frame in the cell of its top-left corner, at the offset.
        const QList<Frame> frames = Frames(LibreOfficeFods(m_savedPath, m_dir.filePath("lo-picture"), m_dir.filePath(QStringLiteral("profile"))));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(std::pair(frames[0].row, frames[0].column), std::pair(placed.row, placed.column));
        QVERIFY(frames[0].hasImage);
        // LibreOffice gives lengths in cm or inches. Converting both sides to pixels allows 1.5
        // pixels for rounding.
        const auto near = [](double pixels, qint64 emu) { return std::abs(pixels - double(emu) / spreadsheet::EmuPerPixel) < 1.5; };
        QVERIFY(near(Pixels(frames[0].attributes.value(QStringLiteral("svg:width"))), placed.width));
        QVERIFY(near(Pixels(frames[0].attributes.value(QStringLiteral("svg:height"))), placed.height));
        QVERIFY(near(Pixels(frames[0].attributes.value(QStringLiteral("svg:x"))), placed.x));
        QVERIFY(near(Pixels(frames[0].attributes.value(QStringLiteral("svg:y"))), placed.y));

        // A picture read from the file is drawn too, and Delete takes it out.
        window->LoadWorkbook(m_savedPath);
        const QRect shown = overlay.pictureRect(0);
        QCOMPARE(Shown(grid).pixelColor(shown.center()), QColor(0x20, 0xA0, 0x40));
        // A plain click on the picture selects it. Delete then removes the picture instead of
        // clearing cells.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, shown.center());
        QCOMPARE(overlay.selectedPicture(), 0);
        QTest::keyClick(&grid, Qt::Key_Delete);
        QVERIFY(Book(*window).sheet(0).pictures().empty());
        auto deleted = SaveAs(*window, QStringLiteral("Deleted.xlsx"));
        QVERIFY(deleted->sheet(0).pictures().empty());
        // The deletion is an undoable step, so undo brings the picture back.
        Book(*window).undoStack()->undo();
        QCOMPARE(Book(*window).sheet(0).pictures().size(), std::size_t(1));
    }

    // Pictures grow with the zoom; one anchored in frozen rows stays in view while the
    // grid scrolls, one below them scrolls under the frozen pane; the mouse reaches both.
    void picturesFollowZoomAndFrozenPanes()
    {
        const QColor green(0x20, 0xA0, 0x40), red(0xC0, 0x20, 0x20);
        const auto window = OpenWindow();
        Workbook& book = Book(*window);
        spreadsheet::SheetGrid& grid = Grid(*window);
        spreadsheet::SheetOverlay& overlay = *grid.overlay();
        // Each picture is anchored in column B at an offset of (10, 2) pixels and is 40 × 30
        // pixels. It is given directly to the model as PNG bytes, without the ribbon command.
        const auto insert = [&](int row, const QColor& color) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(color);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            spreadsheet::Picture picture;
            picture.row = row;
            picture.column = 1;
            picture.x = 10 * spreadsheet::EmuPerPixel;
            picture.y = 2 * spreadsheet::EmuPerPixel;
            picture.width = 40 * spreadsheet::EmuPerPixel;
            picture.height = 30 * spreadsheet::EmuPerPixel;
            picture.image = png;
            picture.format = QStringLiteral("png");
            book.insertPicture(0, picture);
        };
        insert(0, green);
        insert(4, red);

        grid.setZoom(200);
        const QRect zoomed = grid.visualRect(grid.model()->index(0, 1));
        // At 200% the offset (10, 2) becomes (20, 4) and the size 80 × 60. The pixel near the
        // bottom-right corner shows that the image is scaled up and not clipped.
        QCOMPARE(overlay.pictureRect(0), QRect(zoomed.topLeft() + QPoint(20, 4), QSize(80, 60)));
        QCOMPARE(Shown(grid).pixelColor(overlay.pictureRect(0).bottomRight() - QPoint(2, 2)), green);
        grid.setZoom(100);

        const QRect cell = grid.visualRect(grid.model()->index(0, 1));
        // Rows 0 and 1 are frozen. Row 2's position in the header is the frozen band's height,
        // measured from the top of the viewport.
        book.freezePanes(0, 2, 0);
        const int frozenHeight = grid.verticalHeader()->sectionPosition(2);
        // Scrolled until the red picture's middle reaches the band's edge.
        grid.verticalScrollBar()->setValue(overlay.pictureRect(1).center().y() - frozenHeight);
        const QRect frozen = overlay.pictureRect(0);
        // The green picture is anchored in a frozen row, so it keeps its unscrolled place under
        // the unchanged 100% zoom.
        QCOMPARE(frozen, QRect(cell.topLeft() + QPoint(10, 2), QSize(40, 30)));
        QImage shown = Shown(grid);
        QCOMPARE(shown.pixelColor(frozen.topLeft() + QPoint(5, 5)), green);
        // The red picture, scrolled up to the frozen rows' band, shows only below it.
        const QRect scrolled = overlay.pictureRect(1);
        QVERIFY2(scrolled.top() < frozenHeight && scrolled.bottom() > frozenHeight, "the picture straddles the band");
        // Just above the band's edge the frozen pane covers the red picture. Just below the edge
        // the red picture shows.
        QVERIFY(shown.pixelColor(scrolled.left() + 5, frozenHeight - 2) != red);
        QCOMPARE(shown.pixelColor(scrolled.left() + 5, frozenHeight + 2), red);

        // A click on the frozen picture lands on the frozen pane's viewport and selects it;
        // a click in the band where the red picture is hidden selects nothing.
        const auto click = [&](const QPoint& point) {
            // The point is mapped to the grid and the topmost child there is found. Over the band
            // this is the frozen pane's viewport, so the click goes to the widget a user would
            // actually hit.
            QWidget* under = grid.childAt(grid.viewport()->mapTo(&grid, point));
            QVERIFY(under);
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&grid, grid.viewport()->mapTo(&grid, point)));
        };
        click(frozen.center());
        QCOMPARE(overlay.selectedPicture(), 0);
        click({scrolled.left() + 5, frozenHeight - 2});
        // The red picture is hidden under the band at that point, so clicking there selects no
        // picture.
        QCOMPARE(overlay.selectedPicture(), -1);
    }

    // The file has a .png name but holds plain text. Inserting it must show one message box naming
    // the file and must add neither a picture nor an undo step.
    void picturesThatAreNoneAreRefused()
    {
        const auto window = OpenWindow();
        m_picturePath = m_dir.filePath(QStringLiteral("notes.png"));
        QFile text(m_picturePath);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        Run(*window, "InsertPicture");
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(m_boxes.shown[0].text.contains(u"notes.png"), qPrintable(m_boxes.shown[0].text));
        QVERIFY(Book(*window).sheet(0).pictures().empty());
        QCOMPARE(Steps(*window), 0);
    }
};

// QTEST_MAIN supplies main: it creates the application and runs every private slot of
// ExcelFrmReviewTest as a test, calling init before each one.
QTEST_MAIN(ExcelFrmReviewTest)
#include "tst_excelfrm_review.moc"
