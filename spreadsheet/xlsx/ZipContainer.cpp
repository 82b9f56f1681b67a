#include "spreadsheet/xlsx/ZipContainer.h"

#include "spreadsheet/model/SpreadsheetError.h"

#include <QObject>
#include <QStringList>

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <new>
#include <memory>

namespace spreadsheet {

namespace {

constexpr quint64 MiB = 1024 * 1024;
constexpr quint64 PartLimit = 256 * MiB;
// The deflate level of the parts written: libdeflate's fastest, which compresses XML
// about as small as zlib's default level, several times faster.
constexpr int WrittenPartCompression = 1;

QString ZipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// A part's bytes compressed here and handed to libzip as they are, through a source that
// states their compression (libzip would compress them with zlib at its best level, four
// times as long as the whole opening of the workbook takes).
class CompressedPart {
public:
    explicit CompressedPart(const QByteArray& bytes)
        : m_size(quint64(bytes.size()))
        , m_crc(libdeflate_crc32(0, bytes.constData(), std::size_t(bytes.size())))
    {
        const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
            libdeflate_alloc_compressor(WrittenPartCompression), libdeflate_free_compressor);
        if (!compressor)
            throw std::bad_alloc();
        m_compressed.resize(qsizetype(libdeflate_deflate_compress_bound(compressor.get(), std::size_t(bytes.size()))));
        m_compressed.resize(qsizetype(libdeflate_deflate_compress(compressor.get(), bytes.constData(), std::size_t(bytes.size()),
                                                                  m_compressed.data(), std::size_t(m_compressed.size()))));
        zip_error_init(&m_error);
    }
    ~CompressedPart() { zip_error_fini(&m_error); }
    CompressedPart(const CompressedPart&) = delete;
    CompressedPart& operator=(const CompressedPart&) = delete;

    // Null when libzip cannot make one.
    zip_source_t* source(zip_t* archive) { return zip_source_function(archive, &CompressedPart::command, this); }

private:
    static zip_int64_t command(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* part = static_cast<CompressedPart*>(self);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            part->m_position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const qsizetype size = std::min(part->m_compressed.size() - part->m_position, qsizetype(length));
            std::memcpy(data, part->m_compressed.constData() + part->m_position, std::size_t(size));
            part->m_position += size;
            return size;
        }
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = part->m_size;
            stat->comp_size = zip_uint64_t(part->m_compressed.size());
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = part->m_crc;
            stat->mtime = std::time(nullptr);
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&part->m_error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&part->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    const quint64 m_size;
    const quint32 m_crc;
    QByteArray m_compressed;
    qsizetype m_position = 0;
    zip_error_t m_error;
};

} // namespace

ZipReader::ZipReader(const QByteArray& data)
    : m_data(data)
    , m_totalLimit(std::clamp<quint64>(quint64(data.size()) * 200, 64 * MiB, 1024 * MiB))
{
    if (m_data.isEmpty())
        throw SpreadsheetError(QObject::tr("It is not an xlsx workbook (not a zip archive)."));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
    if (source)
        // Without libzip's stricter consistency check, which also refuses local headers whose
        // dates differ from the central directory's: harmless, and common programs accept it.
        // Damaged data is still found when a part is read.
        m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_archive) {
        const int code = zip_error_code_zip(&error);
        const QString reason = code == ZIP_ER_NOZIP
            ? QObject::tr("It is not an xlsx workbook (not a zip archive).")
            : QObject::tr("Its zip archive is damaged (%1).").arg(ZipErrorText(&error));
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw SpreadsheetError(reason);
    }
    zip_error_fini(&error);
}

ZipReader::~ZipReader()
{
    zip_discard(m_archive);
}

bool ZipReader::contains(const QString& part) const
{
    return zip_name_locate(m_archive, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::vector<QString> ZipReader::partNames() const
{
    std::vector<QString> names;
    for (zip_int64_t index = 0; index < zip_get_num_entries(m_archive, 0); ++index) {
        if (const char* name = zip_get_name(m_archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS))
            names.push_back(QString::fromUtf8(name));
    }
    return names;
}

quint64 ZipReader::locate(const QString& part, zip_stat_t& stat) const
{
    const zip_int64_t index = zip_name_locate(m_archive, part.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        throw SpreadsheetError(QObject::tr("The part \"%1\" is missing.").arg(part));
    if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw SpreadsheetError(QObject::tr("The part \"%1\" is damaged.").arg(part));
    return quint64(index);
}

QByteArray ZipReader::read(const QString& part) const
{
    QByteArray bytes;
    read(part, [&](QByteArrayView piece) {
        if (bytes.isEmpty()) {   // the size the archive states is within the bounds by now
            zip_stat_t stat;
            locate(part, stat);
            bytes.reserve(qsizetype(stat.size));
        }
        bytes.append(piece);
    });
    return bytes;
}

void ZipReader::read(const QString& part, const std::function<void(QByteArrayView)>& consume) const
{
    zip_stat_t stat;
    const quint64 index = locate(part, stat);
    const quint64 limit = std::min(PartLimit, m_totalLimit - m_totalRead);
    const auto tooLarge = [&] {
        return SpreadsheetError(QObject::tr("The part \"%1\" is too large when uncompressed (more than %2 MiB).")
                               .arg(part).arg(limit / MiB));
    };
    // The size the archive states is only trusted as a bound; reading stops at the limit.
    if (stat.size > limit)
        throw tooLarge();
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(m_archive, index, 0), zip_fclose);
    if (!file)
        throw SpreadsheetError(QObject::tr("The part \"%1\" cannot be read (%2).")
                              .arg(part, QString::fromUtf8(zip_strerror(m_archive))));
    char buffer[64 * 1024];
    quint64 size = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            throw SpreadsheetError(QObject::tr("The part \"%1\" is damaged (%2).")
                                  .arg(part, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (got == 0)
            break;
        size += quint64(got);
        if (size > limit)
            throw tooLarge();
        consume(QByteArrayView(buffer, qsizetype(got)));
    }
    m_totalRead += size;
}

QByteArray ReplaceZipParts(const QByteArray& container, const std::map<QString, QByteArray>& parts,
                           const std::vector<QString>& removed)
{
    const auto fail = [](const QString& reason) {
        throw SpreadsheetError(QObject::tr("The workbook cannot be written (%1).").arg(reason));
    };
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written back into this in-memory source when it is closed. The
    // source owns a copy of the bytes: libzip frees the original buffer of a source that
    // has been written to, whoever owns it.
    void* copy = nullptr;
    if (!container.isEmpty()) {
        copy = std::malloc(std::size_t(container.size()));
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, container.constData(), std::size_t(container.size()));
    }
    zip_source_t* source = zip_source_buffer_create(copy, zip_uint64_t(container.size()), 1, &error);
    if (!source) {
        std::free(copy);
        fail(ZipErrorText(&error));
    }
    zip_source_keep(source);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> sourceOwner(source, zip_source_free);
    zip_t* archive = zip_open_from_source(source, ZIP_CREATE, &error);
    if (!archive)
        fail(ZipErrorText(&error));
    const auto failWith = [&](zip_t* a) {
        const QString reason = QString::fromUtf8(zip_strerror(a));
        zip_discard(a);
        fail(reason);
    };
    // libzip copies the unchanged start of an archive as it is, local headers included, but
    // writes the central directory anew from what it read: a date it cannot keep, such as
    // the zero dates some writers use, then differs between the two headers of an entry.
    // Setting each entry's date marks it changed, so that both its headers are written anew.
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0
            || zip_file_set_mtime(archive, zip_uint64_t(index), stat.mtime, 0) != 0)
            failWith(archive);
    }
    for (const QString& part : removed) {
        const zip_int64_t index = zip_name_locate(archive, part.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index >= 0 && zip_delete(archive, zip_uint64_t(index)) != 0)
            failWith(archive);
    }
    std::list<CompressedPart> compressed;   // read by libzip until the archive is closed
    for (const auto& [part, bytes] : parts) {
        zip_source_t* data = compressed.emplace_back(bytes).source(archive);
        const QByteArray name = part.toUtf8();
        const zip_int64_t index = zip_name_locate(archive, name.constData(), ZIP_FL_NOCASE);
        const bool done = data && (index >= 0 ? zip_file_replace(archive, zip_uint64_t(index), data, 0) == 0
                                              : zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) >= 0);
        if (!done) {
            zip_source_free(data);
            failWith(archive);
        }
    }
    if (zip_close(archive) != 0)
        failWith(archive);
    zip_stat_t stat;
    if (zip_source_open(source) != 0 || zip_source_stat(source, &stat) != 0)
        fail(ZipErrorText(zip_source_error(source)));
    QByteArray result(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(source, result.data(), zip_uint64_t(result.size()));
    zip_source_close(source);
    if (got != result.size())
        fail(ZipErrorText(zip_source_error(source)));
    return result;
}

QString RelationshipsPartName(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString ResolveTarget(const QString& sourcePart, const QString& target)
{
    QStringList path;
    if (!target.startsWith(u'/'))
        path = sourcePart.left(sourcePart.lastIndexOf(u'/') + 1).split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : target.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            if (!path.isEmpty())
                path.removeLast();
        } else if (segment != u".") {
            path.append(segment);
        }
    }
    return path.join(u'/');
}

} // namespace spreadsheet
