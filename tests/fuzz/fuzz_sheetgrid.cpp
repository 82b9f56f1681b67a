// What the grid paints of a workbook read from xlsx: the first screen of each sheet,
// with its styles, number formats, merges, sizes and frozen panes, rendered into an
// image on the offscreen platform.
#include "FuzzSupport.h"
#include "XlsxInputs.h"
#include "spreadsheet/view/SheetGrid.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnsureFuzzApplication();
    ForEachXlsxReading(FuzzBytes(data, size), [](spreadsheet::Workbook& workbook) {
        spreadsheet::SheetGrid grid;
        grid.resize(640, 400);
        grid.setWorkbook(&workbook);
        grid.show();
        QImage screen(grid.size(), QImage::Format_ARGB32_Premultiplied);
        for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet) {
            grid.showSheet(sheet);
            grid.render(&screen);
        }
    });
    return 0;
}
