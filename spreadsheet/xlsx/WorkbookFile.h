#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QByteArray>
#include <QString>

// Loading a workbook from an xlsx file and saving it to one, the format chosen by the
// extension (see FileFormatOf). Errors raise a SpreadsheetError naming the file and the
// reason; a failed load leaves the workbook as it was, a failed save leaves the target
// file as it was. Loading clears the undo stack and emits workbookReset(); saving marks
// the undo stack clean. A template loads as a workbook does (fileFormat() tells which it
// was). Macros are kept byte for byte (never run) when saved in a format that holds them,
// and left out of one that does not, which then is a valid file of its kind.

namespace spreadsheet {

void LoadFromFile(Workbook& workbook, const QString& path);
void SaveToFile(Workbook& workbook, const QString& path);
// The same for the bytes of an xlsx file in memory; `name` names it in errors. Saving
// without a format writes the one the workbook was loaded in.
void LoadFromXlsxData(Workbook& workbook, const QByteArray& data, const QString& name);
QByteArray SaveToXlsxData(const Workbook& workbook);
QByteArray SaveToXlsxData(const Workbook& workbook, FileFormat format);

} // namespace spreadsheet
