#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QByteArray>

#include <functional>

// Loads the input as a whole xlsx file, as the worksheet part of a blank workbook and as
// the styles part of a workbook whose cells use the first styles, so that mutations also
// reach the XML (inside a zip most of them only break its checksums), and gives each
// workbook that loads to `use`. An unreadable workbook,
// and any error `use` raises, is a clear error and ends that reading only.
void ForEachXlsxReading(const QByteArray& input, const std::function<void(spreadsheet::Workbook&)>& use);
