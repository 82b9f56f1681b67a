// Compiled once per executable with that executable's version: the record lands in a
// section of its own, where ReadFileVersion finds it.
#include "platform/VersionRecord.h"

extern "C" __attribute__((section(".lumora.version"), used))
const VersionRecordData lumora_version_record = {
    "LUMVER1",
    (std::uint32_t(LUMORA_VERSION_MAJOR) << 16) | std::uint32_t(LUMORA_VERSION_MINOR),
    (std::uint32_t(LUMORA_VERSION_RELEASE) << 16) | std::uint32_t(LUMORA_VERSION_BUILD),
};
