#include "platform/FontTable.h"

#include <QFontDatabase>

void FontTable::addFontFile(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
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

QString GetFontFaceName(const QString& path)
{
    // A registration of our own, released at once; the families come in face order.
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFontDatabase::removeApplicationFont(id);
    return families.isEmpty() ? QString() : families.last();
}
