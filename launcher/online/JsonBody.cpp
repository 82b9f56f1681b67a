/*
 * Builds a one-line JSON object of string members. Each name is written as given and each value is
 * escaped by JsonText. The members are joined with ", " inside braces, and the whole is encoded as
 * UTF-8.
 */
#include "launcher/online/JsonBody.h"

#include <QStringList>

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

QByteArray JsonBody(std::initializer_list<std::pair<const char*, QString>> members)
{
    QStringList written;
    for (const auto& [name, value] : members)
        written.append(u'"' + QString::fromLatin1(name) + QStringLiteral("\":\"") + JsonText(value) + u'"');
    // An empty list gives "{}".
    return (u'{' + written.join(QStringLiteral(", ")) + u'}').toUtf8();
}
