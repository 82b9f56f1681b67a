#include "XlsxInputs.h"

#include "platform/LumoraError.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/spreadsheet/ZipContainer.h"

void ForEachXlsxReading(const QByteArray& input, const std::function<void(spreadsheet::Workbook&)>& use)
{
    const QByteArray asSheetPart = spreadsheet::ReplaceZipParts(
        spreadsheet::BlankXlsx(), {{QStringLiteral("xl/worksheets/sheet1.xml"), input}});
    for (const QByteArray& data : {input, asSheetPart}) {
        spreadsheet::Workbook workbook;
        try {
            workbook.loadFromXlsxData(data, QStringLiteral("fuzz.xlsx"));
            use(workbook);
        } catch (const LumoraError&) {
        }
    }
}
