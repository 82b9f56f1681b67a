#include "online/CheckIn.h"

#include "resources/SiteConfig.h"


namespace {

// A JSON string's content: quotes, backslashes and control characters escaped.
QString JsonText(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            escaped += u'\\' + QString(c);
        else if (c.unicode() < 0x20)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

QString CheckInUrl()
{
    return QString::fromLatin1(kSiteRoot)
        + QStringLiteral("/index.php?option=com_ajax&format=json&group=ajax&plugin=UiHandle");
}

QByteArray CheckInBody(const QString& productName, const QString& languageName,
                       const QString& userName, const QString& adapterFingerprint)
{
    return QStringLiteral("{\"bot_name\":\"%1\", \"lang\":\"%2\", \"sys_user\":\"%3\", \"mac_add\":\"%4\"}")
        .arg(JsonText(productName), JsonText(languageName), JsonText(userName), JsonText(adapterFingerprint))
        .toUtf8();
}

CheckInAnswer ReadCheckInAnswer(const QString& answer)
{
    CheckInAnswer read;
    const QString lower = answer.toLower();
    const struct {
        QLatin1StringView prefix;
        const char* caption;
        MessageIcon icon;
    } kinds[] = {
        {QLatin1StringView("error:"), "Error", MessageIcon::Error},
        {QLatin1StringView("warning:"), "Warning", MessageIcon::Warning},
        {QLatin1StringView("info:"), "Information", MessageIcon::Information},
    };
    for (const auto& kind : kinds) {
        if (lower.startsWith(kind.prefix))
            read.messages.append({QString::fromLatin1(kind.caption), answer.mid(kind.prefix.size()), kind.icon});
    }
    if (lower.contains(u"update-rules.inf"))
        read.updateRulesUrl = QString(answer).replace(QStringLiteral("\\/"), QStringLiteral("/"));
    return read;
}

QString MajorVersionUrl(const QString& updateRulesUrl)
{
    return QString(updateRulesUrl)
        .replace(QStringLiteral("update-rules.inf"), QStringLiteral("package-major-version.txt"),
                 Qt::CaseInsensitive);
}

QString WithoutCrLf(const QString& text)
{
    return QString(text).remove(QStringLiteral("\r\n"));
}
