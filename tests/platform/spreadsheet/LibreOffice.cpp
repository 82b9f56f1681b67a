#include "LibreOffice.h"

#include <QProcess>
#include <QTest>

void ConvertWithLibreOffice(const QStringList& files, const QString& filter, const QString& outputFolder,
                            const QString& profile)
{
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(QStringLiteral("libreoffice"),
                 QStringList{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                             QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outputFolder}
                     + files);
    QVERIFY2(office.waitForFinished(300000), "LibreOffice did not finish");
    QVERIFY2(office.exitCode() == 0, office.readAll().constData());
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
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            rows.push_back(row << field);
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!row.isEmpty() || !field.isEmpty())
        rows.push_back(row << field);
    return rows;
}
