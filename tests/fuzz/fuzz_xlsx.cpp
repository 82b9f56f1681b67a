// xlsx workbooks: reading, and writing back after an edit. The input is read both as a
// whole file and as the worksheet part of a blank workbook, so that mutations also
// reach the XML (inside a zip most of them only break its checksums).
#include "platform/LumoraError.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/spreadsheet/ZipContainer.h"

#include <cstddef>
#include <cstdint>

static void ReadEditWrite(const QByteArray& data)
{
    spreadsheet::Workbook workbook;
    try {
        workbook.loadFromXlsxData(data, QStringLiteral("fuzz.xlsx"));
        for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet) {
            if (!workbook.sheet(sheet).isWorksheet())
                continue;
            const spreadsheet::CellRange used = workbook.sheet(sheet).usedRange();
            if (!used.isEmpty())
                workbook.displayText(sheet, used.firstRow, used.firstColumn);
            workbook.setCellInput(sheet, 0, 0, QStringLiteral("=A2+1"));
        }
        workbook.saveToXlsxData();
    } catch (const LumoraError&) {
        // Bad input is expected to fail with a clear error.
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadEditWrite(input);
    ReadEditWrite(spreadsheet::ReplaceZipParts(spreadsheet::BlankXlsx(),
                                               {{QStringLiteral("xl/worksheets/sheet1.xml"), input}}));
    return 0;
}
