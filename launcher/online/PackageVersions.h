#pragma once

#include <QList>
#include <QString>

// The package's own version, from the two version files beside the launcher.
struct PackageVersions {
    QString minor = QStringLiteral("0.0"); // shown in the version badge
    QString major = QStringLiteral("0.0"); // compared with the published major version
};

// Reads "package-minor-version.txt" (its first line) and "package-major-version.txt"
// (all its lines, joined without separator) in `folder`, which ends with "/". A missing
// file, or one without lines, gives "0.0"; so does an empty first line of the minor
// file. A byte-order mark selects the encoding, as for every package text. Raises the
// read error of a file that exists but cannot be read.
PackageVersions ReadPackageVersions(const QString& folder);

// A version part as a number, as the version check reads it: a decimal number with
// leading blanks and a sign allowed, or a hexadecimal one written with "$", "0x" or "x"
// in front, with nothing after it; `converted` tells whether it was one. Any other text
// counts as the number its leading digits make (read the same way, so " 12x" gives 12),
// 0 when there are none; digits beyond what 32 bits hold are not taken.
qint32 VersionPartNumber(const QString& part, bool& converted);

// The outcome of comparing the package's major version with the published one.
struct VersionComparison {
    bool outdated = false;
    // The "Version Check Problem <n>" warnings to show, in order: 1 when both versions are
    // "0.0"; 2 to 5 for the local major, local minor, server major and server minor parts
    // that do not convert.
    QList<int> problems;
};

// Compares two versions "major.minor" (the text before the first "." is the major part;
// without a ".", the major part is empty and the whole text the minor part). Equal texts
// are never outdated; otherwise the package is outdated when the server's major number
// is greater, or equal with a server minor number greater than or equal to the local
// one, so that 2.03 against 2.3 counts as outdated.
VersionComparison CompareMajorVersions(const QString& local, const QString& server);

// The user panel of the maker's site in the given language: "<site>/en/user-panel".
QString UserPanelUrl(const QString& languageCode);
