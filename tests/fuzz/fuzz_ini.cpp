// INI profiles: "Language-Settings.ini" and "Main-Settings.ini".
#include "platform/IniProfile.h"
#include "platform/TextFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const IniProfile profile(ParseIni(
        DecodeText(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))));
    profile.readString(QStringLiteral("Language"), QStringLiteral("LanguageId"));
    return 0;
}
