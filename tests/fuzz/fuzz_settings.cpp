// Appearance settings and the package's text decoding.
#include "package/AppearanceSettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<SettingsRow> rows =
        ParseSettingsFile(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const SettingsRow& row : rows) {
        try {
            ColorFromHex(row.value);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
