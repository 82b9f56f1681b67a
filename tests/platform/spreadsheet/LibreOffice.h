#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// LibreOffice headless (libreoffice-calc-nogui), the independent reader of the workbooks
// the spreadsheet component writes.

// Runs LibreOffice headless on files, with a profile of its own in `profile`.
void ConvertWithLibreOffice(const QStringList& files, const QString& filter, const QString& outputFolder,
                            const QString& profile);

// CSV as LibreOffice writes it: rows of fields.
std::vector<QStringList> ParseCsv(const QString& text);
