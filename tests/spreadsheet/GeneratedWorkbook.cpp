/*
 * Builds xlsx workbooks in memory for the tests. GeneratedXlsx writes one worksheet and one
 * shared-string table, row by row. It then puts them, with relationships and content types that
 * declare them, into the parts of BlankXlsx through ReplaceZipParts. ZippedFolder reads every file
 * below a folder into a map keyed by its path relative to the folder. It lets an optional callback
 * rewrite each part's bytes, then zips the map onto an empty base.
 */
#include "GeneratedWorkbook.h"

#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <map>

QByteArray GeneratedXlsx(int rows)
{
    const QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
    const QByteArray main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const QByteArray relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray sheet = declaration + "<worksheet " + main + "><dimension ref=\"A1:C" + QByteArray::number(rows)
                       + "\"/><sheetData>";
    // Count and uniqueCount are both `rows`, because each row adds one distinct text, "Item n",
    // that is used once.
    QByteArray strings = declaration + "<sst " + main + " count=\"" + QByteArray::number(rows)
                         + "\" uniqueCount=\"" + QByteArray::number(rows) + "\">";
    for (int row = 1; row <= rows; ++row) {
        const QByteArray r = QByteArray::number(row);
        // Row 3, for example, holds 3.75 in B3, and C3 holds the formula B3*2+1 with the cached
        // value 8.5.
        const double number = row * 1.25;
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(row - 1)
                 + "</v></c><c r=\"B" + r + "\"><v>" + QByteArray::number(number) + "</v></c><c r=\"C" + r
                 + "\"><f>B" + r + "*2+1</f><v>" + QByteArray::number(number * 2 + 1) + "</v></c></row>";
        strings += "<si><t>Item " + r + "</t></si>";
    }
    sheet += "</sheetData></worksheet>";
    strings += "</sst>";
    // Besides the sheet and the strings, the workbook relationships and the content types are
    // replaced as well, so that the shared-strings part is declared next to the worksheet and the
    // styles.
    return spreadsheet::ReplaceZipParts(spreadsheet::BlankXlsx(), {
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
        {QStringLiteral("xl/sharedStrings.xml"), strings},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), declaration +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type=")" + relationships + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
            R"(<Relationship Id="rId2" Type=")" + relationships + R"(/styles" Target="styles.xml"/>)"
            R"(<Relationship Id="rId3" Type=")" + relationships + R"(/sharedStrings" Target="sharedStrings.xml"/>)"
            R"(</Relationships>)"},
        {QStringLiteral("[Content_Types].xml"), declaration +
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
            R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
            R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
            R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
            R"(</Types>)"},
    });
}

QByteArray ZippedFolder(const QString& folder, const std::function<void(const QString& part, QByteArray& bytes)>& edit)
{
    // Parts are kept sorted by relative path.
    std::map<QString, QByteArray> parts;
    // Only files are listed, including hidden ones, from every nested folder.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // Strips the folder and its separator, adding one to the length unless the folder already
        // ends in '/'. For example, folder "data/x" and path "data/x/xl/workbook.xml" give
        // "xl/workbook.xml".
        const QString part = path.mid(folder.size() + (folder.endsWith(u'/') ? 0 : 1));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // A file that cannot be opened reads as an empty part.
        parts[part] = file.readAll();
        // The callback gets a reference into the map, so its changes are what gets zipped. An
        // empty std::function is skipped.
        if (edit)
            edit(part, parts[part]);
    }
    // The base is empty, so the zip holds exactly the folder's files.
    return spreadsheet::ReplaceZipParts({}, parts);
}
