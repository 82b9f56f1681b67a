/*
 * Finds the embedded version record in an ELF file through libelf. ReadFileVersion opens the file,
 * FindRecordSection looks up the named section and copies out its first bytes, and ReadFileVersion
 * then checks the signature and splits the two words into four parts.
 */
#include "platform/VersionRecord.h"

#include "platform/FileDescriptor.h"

#include <gelf.h>
#include <libelf.h>

#include <cstring>
#include <memory>

namespace {

struct ElfDeleter {
    void operator()(Elf* elf) const { elf_end(elf); }
};

std::optional<VersionRecordData> FindRecordSection(Elf* elf)
{
    size_t namesIndex = 0;
    if (elf_getshdrstrndx(elf, &namesIndex) != 0)
        return std::nullopt;
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section;
         section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        if (!gelf_getshdr(section, &header) || header.sh_type != SHT_PROGBITS)
            continue;
        const char* name = elf_strptr(elf, namesIndex, header.sh_name);
        if (!name || std::strcmp(name, kVersionRecordSection) != 0)
            continue;
        const Elf_Data* data = elf_getdata(section, nullptr);
        // Only the first section with the record's name is considered, and one too small to hold a
        // record ends the search with nothing. memcpy copies the record out whatever the alignment
        // of the section's buffer.
        if (!data || !data->d_buf || data->d_size < sizeof(VersionRecordData))
            return std::nullopt;
        VersionRecordData record;
        std::memcpy(&record, data->d_buf, sizeof record);
        return record;
    }
    return std::nullopt;
}

} // namespace

std::optional<FileVersion> ReadFileVersion(const QString& path)
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    const FileDescriptor file(::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        return std::nullopt;
    std::unique_ptr<Elf, ElfDeleter> elf(elf_begin(file.get(), ELF_C_READ, nullptr));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        return std::nullopt;
    const std::optional<VersionRecordData> record = FindRecordSection(elf.get());
    // All 8 signature bytes are compared, the terminating zero included.
    if (!record || std::memcmp(record->signature, kVersionRecordSignature,
                               sizeof kVersionRecordSignature) != 0)
        return std::nullopt;
    // For example, versionHigh 0x00020003 gives major 2 and minor 3.
    return FileVersion{quint16(record->versionHigh >> 16), quint16(record->versionHigh & 0xFFFF),
                       quint16(record->versionLow >> 16), quint16(record->versionLow & 0xFFFF)};
}
