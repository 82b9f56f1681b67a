// "Translations.ini" as the localizer reads it.
#include "platform/Localizer.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        ParseTranslations(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const std::exception&) {
        // A section name that is not a number is a clear error, not a crash.
    }
    return 0;
}
