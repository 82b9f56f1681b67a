/*
 * Converts between bot-row control names and their row numbers.
 */
#include "launcher/BotRows.h"

std::optional<int> RowNumberFromName(const QString& name)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (name.isEmpty() || !isDigit(name.back()))
        return std::nullopt;
    int row = name.back().unicode() - '0';
    // At most two digits are read: "Bot123" gives 23, "Bot7" gives 7.
    if (name.size() > 1 && isDigit(name[name.size() - 2]))
        row += 10 * (name[name.size() - 2].unicode() - '0');
    return row;
}

QString RowControlName(const char* prefix, int row)
{
    return QString::fromLatin1(prefix) + QString::number(row);
}
