// Appearance settings ("Custom-Settings.ini") and their colours.
#include "FuzzSupport.h"
#include "launcher/package/AppearanceSettings.h"

#include "platform/LumoraError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const SettingsRow& row : ParseSettingsFile(FuzzBytes(data, size))) {
        try {
            ColorFromHex(row.value);
        } catch (const LumoraError&) {
            // Six characters that are not hexadecimal digits are a clear error.
        }
    }
    return 0;
}
