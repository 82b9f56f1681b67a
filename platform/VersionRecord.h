#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A file version of four 16-bit parts, as the window caption shows it.
struct FileVersion {
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
};

// The version record that the build embeds in an executable, in an ELF section of its
// own: a signature, then the version as two 32-bit words (major and minor in the first,
// release and build in the second, the higher part in the high half).
struct VersionRecordData {
    char signature[8];
    std::uint32_t versionHigh;
    std::uint32_t versionLow;
};
inline constexpr char kVersionRecordSection[] = ".lumora.version";
inline constexpr char kVersionRecordSignature[8] = "LUMVER1";

// Reads the version record of any file; nothing when the file cannot be read, is not
// an ELF file or holds no valid record.
std::optional<FileVersion> ReadFileVersion(const QString& path);
