/*
 * Builds a minimal one-sheet ".xlsx" file and writes it to disk. WorkbookParts renders each XML
 * part of the package as UTF-8 bytes in memory, keyed by its name inside the zip. WriteWorkbook
 * then creates or empties the archive at `path` with libzip, adds every part from its in-memory
 * buffer, and closes the archive to write it. A failure to open, add or close is discarded and
 * turned into a std::runtime_error by Fail, whose message names the path and libzip's reason.
 */
#include "Workbook.h"

#include <QByteArray>
#include <QFile>

#include <zip.h>

#include <stdexcept>
#include <utility>

namespace {

// Prepended by `part` to every XML part so that each one declares UTF-8.
const char* const XmlHeader = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";

// The parts of the workbook container, by their names inside it.
QList<std::pair<const char*, QByteArray>> WorkbookParts(const QString& labelHeading, const QString& amountHeading,
                                                        const QList<WorkbookRow>& rows)
{
    // Texts live in the shared-strings part; a cell refers to its text by index:
    // the two headings, the rows' labels (sheet row r holds text r), then "Total".
    QStringList texts{labelHeading, amountHeading};
    // With rows "Rent" and "Food", texts are [labelHeading, amountHeading, "Rent", "Food",
    // "Total"], so "Rent" in sheet row 2 is text 2 and "Total" is text 4.
    for (const WorkbookRow& row : rows)
        texts << row.label;
    texts << "Total";

    auto textCell = [](const QString& ref, qsizetype index) {
        return QString(R"(<c r="%1" t="s"><v>%2</v></c>)").arg(ref).arg(index);
    };
    auto numberCell = [](const QString& ref, double value, const QString& formula = {}) {
        const QString f = formula.isEmpty() ? QString() : "<f>" + formula + "</f>";
        // The 'g' format with 15 significant digits keeps a value such as 0.1 as "0.1" instead of
        // printing the binary rounding noise of the double.
        return QString(R"(<c r="%1">%2<v>%3</v></c>)").arg(ref, f, QString::number(value, 'g', 15));
    };
    auto row = [](qsizetype number, const QString& cells) {
        return QString(R"(<row r="%1">%2</row>)").arg(number).arg(cells);
    };

    QString sheetRows = row(1, textCell("A1", 0) + textCell("B1", 1));
    double total = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype r = i + 2;
        // Sheet row 1 holds the headings, so item i goes to row i + 2. Because the headings take
        // texts 0 and 1, that row number is also the index of the item's label.
        sheetRows += row(r, textCell(QString("A%1").arg(r), r) + numberCell(QString("B%1").arg(r), rows[i].amount));
        total += rows[i].amount;
    }
    // With 3 items the total goes on row 5, with the formula SUM(B2:B4). The sum is also stored as
    // the cell's value.
    const qsizetype totalRow = rows.size() + 2;
    sheetRows += row(totalRow, textCell(QString("A%1").arg(totalRow), texts.size() - 1)
                                   + numberCell(QString("B%1").arg(totalRow), total, QString("SUM(B2:B%1)").arg(totalRow - 1)));

    QString sharedStrings;
    for (const QString& text : texts)
        sharedStrings += "<si><t>" + text.toHtmlEscaped() + "</t></si>";

    const QString main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QString relationships = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QString officeRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QString contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

    auto part = [](const QString& xml) { return XmlHeader + xml.toUtf8(); };
    // The content types name each part's type. The ".rels" files chain the package to
    // xl/workbook.xml, and that workbook to sheet1 and the shared strings. The sheet's r:id "rId1"
    // must match the Id in xl/_rels/workbook.xml.rels.
    return {
        {"[Content_Types].xml",
         part(QString(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                      R"(<Default Extension="xml" ContentType="application/xml"/>)"
                      R"(<Override PartName="/xl/workbook.xml" ContentType="%1sheet.main+xml"/>)"
                      R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%1worksheet+xml"/>)"
                      R"(<Override PartName="/xl/sharedStrings.xml" ContentType="%1sharedStrings+xml"/>)"
                      "</Types>")
                  .arg(contentType))},
        {"_rels/.rels",
         part(QString(R"(<Relationships xmlns="%1">)"
                      R"(<Relationship Id="rId1" Type="%2/officeDocument" Target="xl/workbook.xml"/>)"
                      "</Relationships>")
                  .arg(relationships, officeRelationships))},
        {"xl/workbook.xml",
         part(QString(R"(<workbook xmlns="%1" xmlns:r="%2">)"
                      R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"
                      "</workbook>")
                  .arg(main, officeRelationships))},
        {"xl/_rels/workbook.xml.rels",
         part(QString(R"(<Relationships xmlns="%1">)"
                      R"(<Relationship Id="rId1" Type="%2/worksheet" Target="worksheets/sheet1.xml"/>)"
                      R"(<Relationship Id="rId2" Type="%2/sharedStrings" Target="sharedStrings.xml"/>)"
                      "</Relationships>")
                  .arg(relationships, officeRelationships))},
        {"xl/worksheets/sheet1.xml",
         part(QString(R"(<worksheet xmlns="%1">)"
                      R"(<cols><col min="1" max="1" width="28" customWidth="1"/><col min="2" max="2" width="14" customWidth="1"/></cols>)"
                      "<sheetData>%2</sheetData></worksheet>")
                  .arg(main, sheetRows))},
        {"xl/sharedStrings.xml",
         part(QString(R"(<sst xmlns="%1" count="%2" uniqueCount="%2">%3</sst>)").arg(main).arg(texts.size()).arg(sharedStrings))},
    };
}

// Marked [[noreturn]] because it always throws, so callers may rely on it not returning after an
// error.
[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw std::runtime_error(QString("Cannot write the workbook \"%1\": %2").arg(path, reason).toStdString());
}

} // namespace

void WriteWorkbook(const QString& path, const QString& labelHeading, const QString& amountHeading,
                   const QList<WorkbookRow>& rows)
{
    // libzip reads the parts' bytes only when the archive is closed, so they live until then.
    const auto parts = WorkbookParts(labelHeading, amountHeading, rows);

    int error = 0;
    // ZIP_TRUNCATE empties an existing file of that name. encodeName converts the path to the file
    // system's 8-bit encoding.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        // The open failure leaves only an error code, which is turned into text through a
        // temporary zip_error_t.
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const QString text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        Fail(path, text);
    }
    for (const auto& [name, bytes] : parts) {
        // A last argument of 0 tells libzip not to free the buffer, which `parts` owns.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            const QString text = zip_strerror(archive);
            // When zip_file_add fails, the source is still the caller's, so it is freed here
            // before the archive is discarded.
            zip_source_free(source);
            zip_discard(archive);
            Fail(path, text);
        }
    }
    // The parts are only read and written here. On failure the archive stays open and must be
    // discarded.
    if (zip_close(archive) < 0) {
        const QString text = zip_strerror(archive);
        zip_discard(archive);
        Fail(path, text);
    }
}
