#include "platform/FontTable.h"

#include "platform/FileNames.h"
#include "platform/RegularFile.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

namespace {

// Fonts, even large ones with many scripts, stay far below this.
constexpr qint64 kMaxFontFileBytes = 64 << 20;

} // namespace

void FontTable::addFontFile(const QString& path)
{
    const FileContents file = ReadRegularFile(path, kMaxFontFileBytes);
    const int id = file.ok() ? QFontDatabase::addApplicationFontFromData(file.bytes) : -1;
    if (id >= 0)
        m_fontIds[path].append(id);
}

void FontTable::removeFontFile(const QString& path)
{
    const auto found = m_fontIds.find(path);
    if (found == m_fontIds.end())
        return;
    QFontDatabase::removeApplicationFont(found->takeLast());
    if (found->isEmpty())
        m_fontIds.erase(found);
}

bool FontTable::isRegistered(const QString& path) const
{
    return m_fontIds.contains(path);
}

// The file is read with fontconfig, which names the fonts for Qt too: registering it
// with Qt only to ask would make Qt rebuild its whole font list twice.
QString GetFontFaceName(const QString& path)
{
    // fontconfig opens the path as it is: a FIFO would block it.
    if (!IsRegularFile(path))
        return QString();
    const QByteArray file = EncodeFileName(path);
    const auto* name = reinterpret_cast<const FcChar8*>(file.constData());
    int faces = 0;
    FcPattern* first = FcFreeTypeQuery(name, 0, nullptr, &faces);
    if (!first)
        return QString();
    FcPattern* last = faces > 1 ? FcFreeTypeQuery(name, faces - 1, nullptr, nullptr) : nullptr;
    FcChar8* family = nullptr;
    QString face;
    if (FcPatternGetString(last ? last : first, FC_FAMILY, 0, &family) == FcResultMatch)
        face = QString::fromUtf8(reinterpret_cast<const char*>(family));
    if (last)
        FcPatternDestroy(last);
    FcPatternDestroy(first);
    return face;
}
