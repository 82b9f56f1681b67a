#include "launcher/package/StoredState.h"

#include "platform/Clock.h"
#include "platform/RegistryStore.h"

#include <QLocale>

#include <algorithm>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kNews = QStringLiteral("News");
const QString kLastDate = QStringLiteral("LastDate");
const QString kLastTime = QStringLiteral("LastTime");

// The stored window geometry, in the order it is read and written.
struct GeometryValue {
    QString name;
    int (QRect::*get)() const;
    void (*set)(QRect&, int);
};
const GeometryValue kGeometryValues[] = {
    {QStringLiteral("MainForm_Top"), &QRect::top, [](QRect& frame, int v) { frame.moveTop(v); }},
    {QStringLiteral("MainForm_Left"), &QRect::left, [](QRect& frame, int v) { frame.moveLeft(v); }},
    {QStringLiteral("MainForm_Height"), &QRect::height, [](QRect& frame, int v) { frame.setHeight(v); }},
    {QStringLiteral("MainForm_Width"), &QRect::width, [](QRect& frame, int v) { frame.setWidth(v); }},
};

QString SubKey(const QString& packageKey, const QString& name)
{
    return packageKey + u'\\' + name;
}

// A string value; empty when it is missing or not text.
QString TextOrEmpty(const RegistryStore& store, const QString& key, const QString& name)
{
    if (store.valueType(key, name) != RegistryStore::ValueType::String)
        return {};
    return store.readString(key, name);
}

// A new reading of the clock, turned into UTC by subtracting the zone's offset from the
// local wall-clock time.
QDateTime UtcNow(Clock& clock)
{
    const QDateTime local = clock.now();
    return QDateTime(local.date(), local.time(), Qt::UTC).addSecs(-clock.utcOffsetSeconds(local));
}

// The gap between two rectangles, squared; 0 when they touch or overlap. In floating
// point, as a stored frame may lie anywhere in the integer range.
double DistanceSquared(const QRect& a, const QRect& b)
{
    const double dx = std::max({0.0, double(b.left()) - a.right(), double(a.left()) - b.right()});
    const double dy = std::max({0.0, double(b.top()) - a.bottom(), double(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

QChar FirstSeparator(const QString& format, QChar fallback)
{
    for (const QChar c : format) {
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'')
            return c;
    }
    return fallback;
}

} // namespace

QString PackageRegistryKey(const QString& productName, const QString& appFolder)
{
    return QStringLiteral("SOFTWARE\\Zunvy\\") + productName + u'\\'
        + QString(appFolder).replace(u'/', u'|');
}

void RestoreWindowGeometry(const RegistryStore& store, const QString& packageKey, QRect frame,
                           const std::function<void(const QRect&)>& apply)
{
    const QString key = SubKey(packageKey, kSettings);
    if (!store.keyExists(key))
        return;
    for (const GeometryValue& value : kGeometryValues) {
        value.set(frame, store.readInteger(key, value.name));
        apply(frame);
    }
}

void StoreWindowGeometry(RegistryStore& store, const QString& packageKey, const QRect& frame)
{
    const QString key = SubKey(packageKey, kSettings);
    if (!store.createKey(key))
        return;
    // One write: a window's geometry is stored whole or not at all, and quickly.
    QList<std::pair<QString, qint32>> values;
    for (const GeometryValue& value : kGeometryValues)
        values.append({value.name, (frame.*value.get)()});
    store.writeIntegers(key, values);
}

QRect BringOntoScreens(const QRect& frame, const QList<QRect>& screens)
{
    const auto onScreen = [&](const QRect& screen) { return screen.intersects(frame); };
    if (screens.isEmpty() || std::any_of(screens.begin(), screens.end(), onScreen))
        return frame;
    const auto nearer = [&](const QRect& a, const QRect& b) {
        return DistanceSquared(frame, a) < DistanceSquared(frame, b);
    };
    const QRect screen = *std::min_element(screens.begin(), screens.end(), nearer);
    const QSize size = frame.size().boundedTo(screen.size());
    const int left = qBound(screen.left(), frame.left(), screen.right() - size.width() + 1);
    const int top = qBound(screen.top(), frame.top(), screen.bottom() - size.height() + 1);
    return QRect(QPoint(left, top), size);
}

std::optional<QDateTime> ReadNewsMark(const RegistryStore& store, const QString& packageKey)
{
    const QString key = SubKey(packageKey, kNews);
    // Date and time are parsed apart so that no local time zone takes part.
    const QDate date =
        QDate::fromString(TextOrEmpty(store, key, kLastDate), QStringLiteral("yyyy/M/d"));
    const QTime time = QTime::fromString(TextOrEmpty(store, key, kLastTime), QStringLiteral("H:m"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

void WriteNewsMark(RegistryStore& store, Clock& clock, const QString& packageKey)
{
    const QString key = SubKey(packageKey, kNews);
    store.createKey(key); // not checked: writing into a key that is not there fails
    store.writeString(key, kLastDate, UtcNow(clock).toString(QStringLiteral("yyyy/M/d")));
    store.writeString(key, kLastTime, UtcNow(clock).toString(QStringLiteral("HH:m")));
}

RegionalSeparators SeparatorsFromFormats(const QString& shortDateFormat, const QString& shortTimeFormat)
{
    return {FirstSeparator(shortDateFormat, u'/'), FirstSeparator(shortTimeFormat, u':')};
}

RegionalSeparators SystemRegionalSeparators()
{
    const QLocale locale = QLocale::system();
    return SeparatorsFromFormats(locale.dateFormat(QLocale::ShortFormat),
                                 locale.timeFormat(QLocale::ShortFormat));
}

void StampLastUpdate(RegistryStore& store, Clock& clock, const QString& packageKey,
                     const RegionalSeparators& separators)
{
    const QString key = SubKey(packageKey, kLastUpdateSection);
    store.createKey(key); // not checked: writing into a key that is not there fails
    const QDate date = clock.now().date();
    store.writeString(key, kLastDate,
                      QString::number(date.day()) + separators.date + QString::number(date.month())
                          + separators.date + QString::number(date.year()));
    const QTime time = clock.now().time();
    store.writeString(key, kLastTime,
                      QString::number(time.hour()).rightJustified(2, u'0') + separators.time
                          + QString::number(time.minute()));
}

void DeleteLastUpdate(RegistryStore& store, const QString& packageKey)
{
    store.deleteKey(SubKey(packageKey, kLastUpdateSection));
}
