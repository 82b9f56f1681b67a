/*
 * Builds the check-in request's address and JSON body, reads the site's plain-text answer into
 * messages and an update-rules address, and derives the major-version address from that.
 */
#include "launcher/online/CheckIn.h"

#include "launcher/SiteConfig.h"
#include "launcher/online/JsonBody.h"

QString CheckInUrl()
{
    return QString::fromLatin1(kSiteRoot)
        + QStringLiteral("/index.php?option=com_ajax&format=json&group=ajax&plugin=UiHandle");
}

QByteArray CheckInBody(const QString& productName, const QString& languageName,
                       const QString& userName, const QString& adapterFingerprint)
{
    return JsonBody({{"bot_name", productName},
                     {"lang", languageName},
                     {"sys_user", userName},
                     {"mac_add", adapterFingerprint}});
}

CheckInAnswer ReadCheckInAnswer(const QString& answer)
{
    CheckInAnswer read;
    const QString lower = answer.toLower();
    // Prefixes are matched against the lower-cased answer, but the text is cut from the original,
    // keeping its case: "Warning: Disk" gives text " Disk".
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
    // Matching ignores case, so "Update-Rules.INF" is replaced too, and every occurrence is
    // replaced, not only the last.
    return QString(updateRulesUrl)
        .replace(QStringLiteral("update-rules.inf"), QStringLiteral("package-major-version.txt"),
                 Qt::CaseInsensitive);
}

QString WithoutCrLf(const QString& text)
{
    return QString(text).remove(QStringLiteral("\r\n"));
}
