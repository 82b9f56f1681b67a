// The tutorials' "links.txt" and a bot's usage note.
#include "mainwindow/ContentItems.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const Tutorial& tutorial : ParseLinksFile(bytes))
        TargetExtension(tutorial.target);
    HelpUrlFromUsage(bytes, QStringLiteral("https://x.example/kb"));
    return 0;
}
