#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// LibreOffice headless (libreoffice-calc-nogui), the independent reader of the workbooks
// the spreadsheet component writes.

// Runs LibreOffice headless on files, with a profile of its own in `profile`.
void ConvertWithLibreOffice(const QStringList& files, const QString& filter, const QString& outputFolder,
                            const QString& profile);

// The flat ODF (.fods) that LibreOffice makes of the workbook `xlsx` in `outputFolder`;
// empty when it made none.
QString LibreOfficeFods(const QString& xlsx, const QString& outputFolder, const QString& profile);

// CSV as LibreOffice writes it: rows of fields.
std::vector<QStringList> ParseCsv(const QString& text);

// The formatting LibreOffice reads from the first sheet of the workbook `xlsx`: it is
// converted to flat ODF in `outputFolder`, and each cell ("B2") gets the text, paragraph and
// cell properties of its style ("fo:font-weight" -> "bold", "fo:text-align" -> "end").
std::map<QString, std::map<QString, QString>> CellStylesFromLibreOffice(const QString& xlsx, const QString& outputFolder,
                                                                        const QString& profile);
