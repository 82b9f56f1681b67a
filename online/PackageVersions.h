#pragma once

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
