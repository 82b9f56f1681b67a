#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <map>
#include <vector>

typedef struct zip zip_t;
struct zip_stat;

namespace spreadsheet {

// The parts of a zip container held in memory, read with bounds on what they
// decompress to: each part at most 256 MiB, all parts together at most 200 times the
// container's size (at least 64 MiB, at most 1 GiB), so that a small file cannot make
// the reader allocate gigabytes. Part names compare case-insensitively, as in OOXML.
// Errors raise a SpreadsheetError whose text is the reason, such as "It is not a zip archive."
class ZipReader {
public:
    explicit ZipReader(const QByteArray& data);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool contains(const QString& part) const;
    // The names of all its parts, as the archive spells them.
    std::vector<QString> partNames() const;
    // The part's bytes; raises when it is missing, too large or damaged.
    QByteArray read(const QString& part) const;
    // The same bytes given to `consume` piece by piece as they are decompressed, so that
    // a large part need not be held whole.
    void read(const QString& part, const std::function<void(QByteArrayView)>& consume) const;

private:
    // The part's index and what the archive states of it; raises when it is missing.
    quint64 locate(const QString& part, zip_stat& stat) const;

    QByteArray m_data;
    zip_t* m_archive = nullptr;
    quint64 m_totalLimit = 0;
    mutable quint64 m_totalRead = 0;
};

// A copy of the container with the given parts replaced (or added) and the removed ones
// left out; every other entry is copied as it is, compressed bytes included, and the
// given parts are compressed with libdeflate. With an empty container it makes a new one
// of the given parts.
QByteArray ReplaceZipParts(const QByteArray& container, const std::map<QString, QByteArray>& parts,
                           const std::vector<QString>& removed = {});

// Open Packaging relationships: the relationships part of a part
// ("xl/_rels/workbook.xml.rels" for "xl/workbook.xml", "_rels/.rels" for the package),
// and a relationship target made into a part name relative to the source part's folder.
QString RelationshipsPartName(const QString& part);
QString ResolveTarget(const QString& sourcePart, const QString& target);

} // namespace spreadsheet
