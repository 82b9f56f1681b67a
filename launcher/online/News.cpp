#include "launcher/online/News.h"

#include "launcher/SiteConfig.h"
#include "launcher/online/JsonBody.h"
#include "platform/TextFile.h"

#include <QRegularExpression>

namespace {

// The position (from 1) of the first double quote followed by a comma; 0 when there is none.
qsizetype ClosingMark(const QString& text)
{
    return text.indexOf(QStringLiteral("\",")) + 1;
}

// Removes the first `count` characters, or all there are.
void RemoveFirst(QString& text, qsizetype count)
{
    text.remove(0, std::min(count, text.size()));
}

// The `count` characters from position 2, as the site wraps a field: blanks and control
// characters around it and every double quote in it removed.
QString FieldText(const QString& text, qsizetype count)
{
    return TrimControls(text.mid(1, std::max<qsizetype>(count, 0))).remove(u'"');
}

} // namespace

QString NewsUrl()
{
    return QString::fromLatin1(kSiteRoot)
        + QStringLiteral("/index.php?option=com_ajax&format=json&group=ajax&plugin=NewsHandle");
}

QByteArray NewsBody(const QString& productName, const QString& languageName)
{
    return JsonBody({{"bot_name", productName}, {"lang", languageName}});
}

std::optional<NewsItem> SplitNewsReply(const QString& reply)
{
    if (!reply.toLower().startsWith(QStringLiteral("\"date:")))
        return std::nullopt;
    NewsItem item;
    QString rest = reply;
    RemoveFirst(rest, 6);
    qsizetype mark = ClosingMark(rest);
    item.date = FieldText(rest, mark - 1);
    RemoveFirst(rest, mark + 8);
    mark = ClosingMark(rest);
    item.title = FieldText(rest, mark - 1);
    RemoveFirst(rest, mark + 14);
    if (rest.endsWith(u'"'))
        rest.chop(1);
    item.text = TrimControls(rest);
    return item;
}

std::optional<QDateTime> NewsDateTime(const QString& dateText)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,4})/(\d{1,2})/(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(dateText);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time = match.hasCaptured(4)
        ? QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt())
        : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

bool NewsIsRead(const QDateTime& newsDate, const std::optional<QDateTime>& readMark)
{
    return readMark && newsDate < *readMark;
}
