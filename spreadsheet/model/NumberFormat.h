#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QString>

namespace spreadsheet {

// The format code of a built-in number format id (0-22, 37-40, 45-49), in the en-US
// forms (14 is "m/d/yyyy"); "General" for any other id.
QString BuiltinNumberFormatCode(int id);

// A cell value as a number format code shows it: "General", "0.00", "#,##0", "0%",
// "0.00E+00", "# ?/?", "@", dates and times ("d/m/yyyy", "yyyy-mm-dd", "mmm d",
// "h:mm AM/PM", "[h]:mm:ss"), literals ("\"x\"", "\\x", "$"), colours and locales in
// brackets (ignored) and up to four sections (positive;negative;zero;text). What the
// code does not describe is shown as General. Dates are serials of the 1900 system or,
// with date1904, of the 1904 system (DateSerial.h).
QString FormatCellValue(const CellValue& value, const QString& formatCode, bool date1904);

} // namespace spreadsheet
