#pragma once

#include "launcher/update/UpdateRules.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class Clock;
class HttpClient;
class RegistryStore;

// The update component: finds the files of a package's current release that differ from
// the installed ones, downloads them into the package's staging folder, checks each, and
// installs them all at once (UpdateInstaller). It is driven by the release's control file
// ("update-rules.inf", update-rules.md) and knows nothing of the program that uses it.
//
// What it refuses, with the package untouched: an address that is not https (http only
// on the machine itself); a control file that does not parse, lists a path outside the
// package, or is older than the newest release seen before; for a package that holds its
// maker's public key, a control file without a valid signature by that key; a download
// whose size or SHA-256 differs from the control file's.
class WebUpdate {
public:
    WebUpdate(HttpClient& http, RegistryStore& registry, Clock& clock);

    // Settings.
    QString url;              // the control file's address
    QString packageFolder;    // where the files are installed; ends with "/"
    QString publicKeyFile;    // when this file exists, the control file must be signed
    QString lastEntryKey;     // the registry key of the last-update record...
    QString lastEntrySection = QStringLiteral("LastUpdate"); // ...and its sub-key
    QString logFileName;      // every check, download and installation is logged here
    bool hideUrlInLogFile = true;

    // Events: a status (text, code, error code) and a completed installation.
    std::function<void(const QString& text, int status, int error)> onStatus;
    std::function<void()> onSuccess;

    // The status reported when a check finds nothing new.
    static constexpr int kNoNewVersion = 21;

    // What a check found: the release, and which of its files are new here; or, in words
    // a user understands, why there is nothing to install.
    struct Check {
        QString problem;
        UpdateRules rules;
        QList<UpdateFile> newFiles;
        QUrl base;            // the control file's address, which file addresses are relative to
        qint64 newBytes() const;
    };

    // Fetches and reads the control file and compares its files with the installed ones.
    Check check();
    // Whether the control file at `url` offers files that differ from the installed ones;
    // asks the server at each call. Problems count as no.
    bool NewVersionAvailable();
    // Reports status 21 ("No new version found") for a check that found nothing new.
    void reportNothingNew();

    // Downloads the new files of `check` into the staging folder, each checked against its
    // size and SHA-256. `progress` gets the file's number in `newFiles`, its bytes so far
    // and the bytes of all files so far; answering false cancels. Gives the problem in
    // words a user understands, empty when every file arrived whole; after a problem the
    // staging folder is gone.
    QString download(const Check& check,
                     const std::function<bool(int file, qint64 fileBytes, qint64 allBytes)>& progress);
    // Installs what `download` fetched; records the date of the update and reports
    // success. Gives the problem, empty when done.
    QString install(const Check& check);
    // Throws away what `download` fetched.
    void discardDownloads();

    // The last update's date and time as recorded ("13/12/2026 09:05"); empty when none.
    QString lastUpdate() const;

    // Whether the component may fetch from `address`: https, or http on the machine itself.
    static bool AddressAllowed(const QUrl& address);

private:
    void log(const QString& text, const QUrl& address = {}) const;
    QString problem(const QString& text, const QString& logged, const QUrl& address = {}) const;
    bool isNew(const UpdateFile& file) const;
    QString releaseKey() const;
    void remember(const std::function<void()>& write, const QString& key);

    HttpClient& m_http;
    RegistryStore& m_registry;
    Clock& m_clock;
};
