#pragma once

#include "platform/spreadsheet/Workbook.h"

#include <QByteArray>

#include <functional>

// Loads the input both as a whole xlsx file and as the worksheet part of a blank
// workbook, so that mutations also reach the XML (inside a zip most of them only break
// its checksums), and gives each workbook that loads to `use`. An unreadable workbook,
// and any error `use` raises, is a clear error and ends that reading only.
void ForEachXlsxReading(const QByteArray& input, const std::function<void(spreadsheet::Workbook&)>& use);
