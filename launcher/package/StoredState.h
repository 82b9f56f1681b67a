#pragma once

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class RegistryStore;

// The state kept per user and per installation in the registry store, under the
// package key and its sub-keys "Settings" (window geometry), "News" (the news read
// mark) and "LastUpdate" (the last-update record).

// The update component's section for its last-update record, a sub-key of the package key.
inline const QString kLastUpdateSection = QStringLiteral("LastUpdate");

// "SOFTWARE\Zunvy\<productName>\<appFolder>" with each "/" of the folder replaced by
// "|": "/home/u/Bots Pack/" gives "...\Qelto\|home|u|Bots Pack|".
QString PackageRegistryKey(const QString& productName, const QString& appFolder);

// Restores the stored window geometry onto `frame` (the window's outer geometry) when
// the "Settings" key exists: reads top, left, height and width in this order and calls
// `apply` with the updated frame after each one, so the values read before an error
// stay applied. Raises the store's read errors for a missing or non-integer value.
void RestoreWindowGeometry(const RegistryStore& store, const QString& packageKey, QRect frame,
                           const std::function<void(const QRect&)>& apply);

// Stores the window's outer geometry under "Settings"; does nothing when the key
// cannot be opened or created.
void StoreWindowGeometry(RegistryStore& store, const QString& packageKey, const QRect& frame);

// A frame that lies outside every screen (the screens' available geometries) is moved
// onto the nearest one, shrunk to fit it when larger; any other frame is returned as is.
QRect BringOntoScreens(const QRect& frame, const QList<QRect>& screens);

// The moment the user last opened the news, in UTC; none when the "News" key or one of
// its values is missing, empty, not text or not a date and time such as "2024/3/7" and
// "20:59".
std::optional<QDateTime> ReadNewsMark(const RegistryStore& store, const QString& packageKey);

// Writes the news read mark as the current time in UTC: "LastDate" ("2024/3/7") and
// "LastTime" ("09:5") from two separate readings of the clock. Raises "Failed to set
// data for '<name>'" when a value cannot be written.
void WriteNewsMark(RegistryStore& store, Clock& clock, const QString& packageKey);

// The separators of the user's regional date and time formats.
struct RegionalSeparators {
    QChar date = u'/';
    QChar time = u':';
};

// The first separator in each of the short date and time formats (such as "dd.MM.yy"
// and "HH:mm"); "/" and ":" when a format has none.
RegionalSeparators SeparatorsFromFormats(const QString& shortDateFormat,
                                         const QString& shortTimeFormat);
// The separators of the system locale's short formats.
RegionalSeparators SystemRegionalSeparators();

// Stamps the last-update record with the current local time: "LastDate" as day, month,
// four-digit year ("7/3/2024") and "LastTime" as two-digit hour and minutes ("09:5"),
// with the given separators and from two separate readings of the clock. Raises
// "Failed to set data for '<name>'" when a value cannot be written.
void StampLastUpdate(RegistryStore& store, Clock& clock, const QString& packageKey,
                     const RegionalSeparators& separators);

// Deletes the last-update record, whether or not there is one.
void DeleteLastUpdate(RegistryStore& store, const QString& packageKey);
