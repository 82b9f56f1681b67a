/*
 * Drives headless LibreOffice as an outside reader of workbooks and parses what it writes.
 * ConvertWithLibreOffice runs one conversion and fails the running QTest on a timeout or a nonzero
 * exit. LibreOfficeFods converts an xlsx file to flat ODF and reads the result back.
 * CellStylesFromLibreOffice walks that XML once, collecting each style's properties and each
 * cell's style name, then joins the two by cell name. ParseCsv splits LibreOffice's CSV output
 * into rows of fields.
 */
#include "LibreOffice.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

void ConvertWithLibreOffice(const QStringList& files, const QString& filter, const QString& outputFolder,
                            const QString& profile)
{
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(QStringLiteral("libreoffice"),
                 QStringList{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                             QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outputFolder}
                     + files);
    // 300000 ms is five minutes. QVERIFY2 returns only from this function, so callers carry on and
    // find the output missing.
    QVERIFY2(office.waitForFinished(300000), "LibreOffice did not finish");
    QVERIFY2(office.exitCode() == 0, office.readAll().constData());
}

QString LibreOfficeFods(const QString& xlsx, const QString& outputFolder, const QString& profile)
{
    ConvertWithLibreOffice({xlsx}, QStringLiteral("fods"), outputFolder, profile);
    // The output is named after the complete base name: "dir/book.v2.xlsx" gives "book.v2.fods" in
    // outputFolder.
    QFile fods(outputFolder + u'/' + QFileInfo(xlsx).completeBaseName() + QStringLiteral(".fods"));
    // A file that failed to open yields an empty string, which CellStylesFromLibreOffice treats as
    // no result.
    return fods.open(QIODevice::ReadOnly) ? QString::fromUtf8(fods.readAll()) : QString();
}

std::vector<QStringList> ParseCsv(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote: "a""b" gives a"b. Newlines and
            // commas stay in the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            // A quote opens quoting anywhere outside quotes, even in the middle of a field.
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            // An empty line gives a row of one empty field.
            rows.push_back(row << field);
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // This keeps a last row that has no trailing newline. A trailing newline adds no extra row,
    // and empty text gives no rows.
    if (!row.isEmpty() || !field.isEmpty())
        rows.push_back(row << field);
    return rows;
}

namespace {

// Turns a zero-based row and column into a cell name in bijective base 26. Column 27 starts with c
// = 28, which gives 'B', then c = 1, which gives 'A', so the name is "AB". Row 0 becomes "1".
QString CellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

} // namespace

std::map<QString, std::map<QString, QString>> CellStylesFromLibreOffice(const QString& xlsx, const QString& outputFolder,
                                                                        const QString& profile)
{
    const QString fods = LibreOfficeFods(xlsx, outputFolder, profile);
    if (fods.isEmpty())
        return {};
    std::map<QString, std::map<QString, QString>> styles;  // style name -> properties
    std::map<QString, QString> cellStyles;                  // cell -> style name
    std::vector<QString> columnStyles;                      // a column's default cell style
    QXmlStreamReader xml(fods);
    QString style;
    // Counting table:table starts stops the walk at the second table, so only the first sheet is
    // read. `row` is the current row and `nextRow` is the first row after any repeat.
    int tables = 0, row = 0, nextRow = 0, column = 0;
    // A missing or zero repeat attribute counts as 1. The lambda reads the element the reader is
    // on now.
    const auto repeated = [&](const char* name) {
        return std::max(1, xml.attributes().value(QStringLiteral("table:") + name).toInt());
    };
    while (!xml.atEnd() && tables < 2) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.qualifiedName().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        // Properties that follow are filed under this style until the next style:style.
        if (name == u"style:style") {
            style = attributes.value(QStringLiteral("style:name")).toString();
        } else if (name == u"style:text-properties" || name == u"style:table-cell-properties"
                   || name == u"style:paragraph-properties") {
            // Keys are qualified names such as "fo:font-weight". A later element's same attribute
            // overwrites an earlier one.
            for (const QXmlStreamAttribute& attribute : attributes)
                styles[style][attribute.qualifiedName().toString()] = attribute.value().toString();
        } else if (name == u"table:table") {
            ++tables;
        } else if (name == u"table:table-column") {
            // At most 1024 defaults are added per element, since a last column may be repeated
            // across the whole sheet.
            columnStyles.insert(columnStyles.end(), std::size_t(std::min(repeated("number-columns-repeated"), 1024)),
                                attributes.value(QStringLiteral("table:default-cell-style-name")).toString());
        } else if (name == u"table:table-row") {
            // A repeated row's cells are recorded only at its first index. A row at 0 repeated 3
            // times records row 0, and the next row starts at 3.
            row = nextRow;
            nextRow += repeated("number-rows-repeated");
            column = 0;
        } else if (name == u"table:table-cell" || name == u"table:covered-table-cell") {
            const QString cellStyle = attributes.value(QStringLiteral("table:style-name")).toString();
            const int count = repeated("number-columns-repeated");
            // Repeated cells fill consecutive columns with the same style, up to column 64.
            for (int i = 0; i < count && column < 64; ++i, ++column) {
                // A cell without its own style name falls back to its column's default.
                const QString shown = cellStyle.isEmpty() && std::size_t(column) < columnStyles.size()
                    ? columnStyles[std::size_t(column)] : cellStyle;
                // Rows from 1024 on and cells with no style at all are skipped.
                if (!shown.isEmpty() && row < 1024)
                    cellStyles[CellName(row, column)] = shown;
            }
        }
    }
    std::map<QString, std::map<QString, QString>> cells;
    for (const auto& [cell, name] : cellStyles)
        cells[cell] = styles[name];
    return cells;
}
