// The tutorials' "links.txt" and a bot's usage note.
#include "FuzzSupport.h"
#include "launcher/ContentItems.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    for (const Tutorial& tutorial : ParseLinksFile(input))
        TargetExtension(tutorial.target);
    HelpUrlFromUsage(input, QStringLiteral("https://x.example/kb"));
    return 0;
}
