/*
 * Reads the package's two version files and compares its major version with the published one.
 * ReadPackageVersions leaves "0.0" wherever a file is missing or empty. CompareMajorVersions
 * splits each version at its first dot and reads every part through VersionPartNumber. That
 * function's converted flag decides which problem numbers are reported, while its partial number
 * is still used in the comparison.
 */
#include "launcher/online/PackageVersions.h"

#include "launcher/SiteConfig.h"
#include "platform/TextFile.h"

#include <QFile>

#include <limits>

namespace {

// The file's lines; none when it does not exist.
QStringList VersionFileLines(const QString& path)
{
    if (!QFile::exists(path))
        return {};
    return SplitLines(DecodeText(ReadFileBytes(path)));
}

// The value of an ASCII digit in `base` (10 or 16); -1 for any other character.
int DigitValue(QChar c, int base)
{
    const char16_t lower = QChar::toLower(c.unicode());
    const int value = lower >= u'0' && lower <= u'9' ? lower - u'0'
        : lower >= u'a' && lower <= u'f'             ? lower - u'a' + 10
                                                      : -1;
    // Letters a to f are at least 10, so they are rejected in base 10; -1 is below either base and
    // stays -1.
    return value < base ? value : -1;
}

} // namespace

PackageVersions ReadPackageVersions(const QString& folder)
{
    PackageVersions versions;
    const QStringList minorLines = VersionFileLines(folder + "package-minor-version.txt");
    if (!minorLines.isEmpty() && !minorLines.first().isEmpty())
        versions.minor = minorLines.first();
    const QStringList majorLines = VersionFileLines(folder + "package-major-version.txt");
    if (!majorLines.isEmpty())
        versions.major = majorLines.join(QString());
    return versions;
}

qint32 VersionPartNumber(const QString& part, bool& converted)
{
    qsizetype at = 0;
    while (at < part.size() && part[at] == u' ')
        ++at;
    bool negative = false;
    if (at < part.size() && (part[at] == u'+' || part[at] == u'-'))
        negative = part[at++] == u'-';
    int base = 10;
    // The prefix is taken even when no digit follows it, so "$" alone leaves no digits and does
    // not convert.
    if (part.mid(at, 1) == u"$" || part.mid(at, 1).compare(u"x", Qt::CaseInsensitive) == 0) {
        base = 16;
        at += 1;
    } else if (part.mid(at, 2).compare(u"0x", Qt::CaseInsensitive) == 0) {
        base = 16;
        at += 2;
    }
    // The magnitude may reach 2^31 for a negative number.
    const qint64 limit = qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    qint64 value = 0;
    const qsizetype digitsStart = at;
    for (; at < part.size(); ++at) {
        const int digit = DigitValue(part[at], base);
        // The loop stops at the first non-digit, or at the digit that would pass the limit, so
        // `at` stays short of the end. Example: "-2147483648" meets the limit 2^31 exactly and
        // converts, while "2147483648" stops before its last digit and gives 214748364.
        if (digit < 0 || value * base + digit > limit)
            break;
        value = value * base + digit;
    }
    // An empty part, or one that is only blanks, a sign or a prefix, has no digits: converted is
    // false and the result is 0.
    converted = at == part.size() && at > digitsStart;
    return qint32(negative ? -value : value);
}

VersionComparison CompareMajorVersions(const QString& local, const QString& server)
{
    VersionComparison result;
    const QString none = QStringLiteral("0.0");
    // Problem 1 is recorded, yet equal texts still return at once with outdated false.
    if (local == none && server == none)
        result.problems.append(1);
    if (local == server)
        return result;
    const auto split = [](const QString& version) {
        const qsizetype dot = version.indexOf(u'.');
        // Without a dot the major part is empty, which reads as 0 and never converts, adding
        // problem 2 or 4.
        return dot < 0 ? std::pair{QString(), version} : std::pair{version.left(dot), version.mid(dot + 1)};
    };
    const auto [localMajor, localMinor] = split(local);
    const auto [serverMajor, serverMinor] = split(server);
    const QString texts[4] = {localMajor, localMinor, serverMajor, serverMinor};
    qint32 numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool converted = false;
        numbers[i] = VersionPartNumber(texts[i], converted);
        if (!converted)
            result.problems.append(i + 2);
    }
    // Example: "2.03" against "2.3" has both minors read as 3 and equal majors, and 3 >= 3, so the
    // package is outdated.
    result.outdated = numbers[2] > numbers[0] || (numbers[2] == numbers[0] && numbers[3] >= numbers[1]);
    return result;
}

QString UserPanelUrl(const QString& languageCode)
{
    return QString::fromLatin1(kSiteRoot) + u'/' + languageCode + QStringLiteral("/user-panel");
}
