#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The maker's news, as plain values: the request, the reply's fields and whether the
// user has read the news already.

// The news address on the maker's web site.
QString NewsUrl();

// The request: {"bot_name":"…", "lang":"…"} (see JsonBody).
QByteArray NewsBody(const QString& productName, const QString& languageName);

struct NewsItem {
    QString date;  // as sent, such as "2024/3/7" or "2024/3/7 10:30"
    QString title;
    QString text;  // HTML
};

// Splits a reply such as
//   "date: 2024/3/7", "title: Big news", "news_text: <p>Hello</p>"
// by position: after its first six characters ("date: in any case) and one more, the
// date runs up to the first double quote followed by a comma; seven characters later
// and one more, the title runs up to the next such mark; thirteen characters after its
// comma the text starts, and runs to the end without a closing double quote. Date and
// title are trimmed and lose every double quote; the text is trimmed and keeps its own.
// None when the reply does not start with "date:.
std::optional<NewsItem> SplitNewsReply(const QString& reply);

// The news date as a moment ("2024/3/7" is its midnight); year, month and day with "/"
// between them, then optionally a blank and hours and minutes (and seconds) with ":".
// The moment carries no zone of its own: it is compared as it is with the read mark,
// which is in UTC. None when the text is not such a date.
std::optional<QDateTime> NewsDateTime(const QString& dateText);

// News counts as read when the user opened the news page after its date.
bool NewsIsRead(const QDateTime& newsDate, const std::optional<QDateTime>& readMark);
