// HTML that another program put on the clipboard: the first table's cells and their looks,
// given to a cell format as a paste gives them.
#include "FuzzSupport.h"
#include "spreadsheet/view/ClipboardHtml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnsureFuzzApplication();
    const auto cells = spreadsheet::ReadHtmlTable(QString::fromUtf8(FuzzBytes(data, size)));
    if (cells) {
        for (const spreadsheet::HtmlCell& cell : *cells) {
            spreadsheet::FormatParts parts;
            spreadsheet::ApplyHtmlLook(cell, parts);
        }
    }
    return 0;
}
