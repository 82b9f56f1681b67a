// xlsx workbooks: reading, writing back after an edit, and reading what was written.
#include "FuzzSupport.h"
#include "XlsxInputs.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/view/PageLayout.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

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
            // The page setup and print names, laid out and written back.
            spreadsheet::PageSetup setup = workbook.sheet(sheet).pageSetup();
            setup.landscape = !setup.landscape;
            setup.rowBreaks.push_back(2);
            workbook.setPageSetup(sheet, setup, QStringLiteral("Page Setup"));
            workbook.setDefinedName({spreadsheet::PrintTitlesName, QStringLiteral("Sheet1!$1:$1"), sheet});
            try {
                spreadsheet::LayOutPages(workbook, sheet, 7);
            } catch (const spreadsheet::SpreadsheetError&) {   // no room, or too many pages
            }
        }
        const QByteArray saved = SaveToXlsxData(workbook);
        // What we write, we read back: an error there is a finding, not a clear error.
        try {
            spreadsheet::Workbook reread;
            LoadFromXlsxData(reread, saved, QStringLiteral("saved.xlsx"));
        } catch (const spreadsheet::SpreadsheetError& error) {
            qFatal("The saved workbook cannot be read: %s", qPrintable(error.message()));
        }
    });
    return 0;
}
