// xlsx workbooks: reading, and writing back after an edit.
#include "FuzzSupport.h"
#include "XlsxInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ForEachXlsxReading(FuzzBytes(data, size), [](spreadsheet::Workbook& workbook) {
        for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet) {
            if (!workbook.sheet(sheet).isWorksheet())
                continue;
            const spreadsheet::CellRange used = workbook.sheet(sheet).usedRange();
            if (!used.isEmpty())
                workbook.displayText(sheet, used.firstRow, used.firstColumn);
            workbook.setCellInput(sheet, 0, 0, QStringLiteral("=A2+1"));
        }
        workbook.saveToXlsxData();
    });
    return 0;
}
