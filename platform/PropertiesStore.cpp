#include "platform/PropertiesStore.h"

#include "platform/IniProfile.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFont>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

// The value of the first `key` in the first section named `section`, names compared
// ignoring case; none when either is missing.
std::optional<QString> FindValue(const QList<IniSection>& sections, const QString& section,
                                 const QString& key)
{
    const auto found = std::find_if(sections.begin(), sections.end(), [&](const IniSection& candidate) {
        return candidate.name.compare(section, Qt::CaseInsensitive) == 0;
    });
    if (found == sections.end())
        return std::nullopt;
    for (const IniEntry& entry : found->entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return std::nullopt;
}

void RestoreProperty(QObject& object, const QString& property, const QString& value)
{
    if (property.compare(QStringLiteral("Font.Size"), Qt::CaseInsensitive) != 0) {
        object.setProperty(property.toUtf8().constData(), value);
        return;
    }
    bool isNumber = false;
    const int pointSize = value.toInt(&isNumber);
    const QVariant current = object.property("font"); // a widget's font
    if (current.metaType() != QMetaType::fromType<QFont>() || !isNumber || pointSize <= 0)
        return;
    QFont font = current.value<QFont>();
    font.setPointSize(pointSize);
    object.setProperty("font", font);
}

} // namespace

void RestoreProperties(const QString& iniPath, QObject& root, const QList<StoredProperties>& list)
{
    if (!QFile::exists(iniPath))
        return;
    const QList<IniSection> sections = ParseIni(DecodeText(ReadFileBytes(iniPath)));
    for (const StoredProperties& entry : list) {
        QObject* object = root.findChild<QObject*>(entry.component);
        if (!object)
            continue;
        for (const QString& property : entry.properties) {
            if (const std::optional<QString> value = FindValue(sections, entry.component, property))
                RestoreProperty(*object, property, *value);
        }
    }
}
