// "Translations.ini" as the localizer reads it.
#include "FuzzSupport.h"
#include "platform/Localizer.h"

#include "platform/LumoraError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        ParseTranslations(FuzzBytes(data, size));
    } catch (const LumoraError&) {
        // A section name that is not a number is a clear error, not a crash.
    }
    return 0;
}
