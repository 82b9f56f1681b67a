/*
 * Runs a web update in three stages that share only the Check value passed between them. check
 * fetches the control file and refuses it on a bad address, a parse error, a missing or invalid
 * signature when a public key file exists, or a release below the highest recorded. It then lists
 * the files whose installed copy differs. download fetches those into the installer's staging
 * folder and verifies each; install hands their paths to UpdateInstaller and records the time.
 * Failures are logged and returned as a user message, empty meaning success; registry failures are
 * only logged.
 */
#include "launcher/update/WebUpdate.h"

#include "launcher/update/UpdateInstaller.h"
#include "launcher/update/UpdateLog.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/RegistryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <exception>
#include <limits>

#include <arpa/inet.h>

namespace {

using namespace std::chrono_literals;

// The control file is small; the site's bounds for a text answer hold for it.
constexpr auto kControlFileTimeout = 30s;
// A download goes on as long as bytes keep arriving.
constexpr auto kStallTimeout = 30s;

// Value names under recordKey, written by install and read by lastUpdate.
const QString kLastDate = QStringLiteral("LastDate");
const QString kLastTime = QStringLiteral("LastTime");

QString Size(qint64 bytes)
{
    // Traditional format uses base 1024 with one decimal: 1536 bytes gives "1.5 KB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Whether `host`, as a URL gives it (IPv6 without brackets), is a loopback address:
// 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6.
bool IsLoopbackAddress(const QString& host)
{
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

} // namespace

qint64 WebUpdate::Check::newBytes() const
{
    // The sum of published sizes, used for the log and as the total download size.
    qint64 total = 0;
    for (const UpdateFile& file : newFiles)
        total += file.size;
    return total;
}

WebUpdate::WebUpdate(HttpClient& http, RegistryStore& registry, Clock& clock)
    : m_http(http), m_registry(registry), m_clock(clock)
{
}

bool WebUpdate::AddressAllowed(const QUrl& address)
{
    // A relative address or one with an empty host is refused.
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == u"https")
        return true;
    // Plain http is allowed only to "localhost" in any case or to a loopback literal; every other
    // scheme is refused.
    return address.scheme() == u"http"
        && (address.host().compare(u"localhost", Qt::CaseInsensitive) == 0 || IsLoopbackAddress(address.host()));
}

void WebUpdate::log(const QString& text, const QUrl& address) const
{
    // The address is appended in parentheses unless hideUrlInLogFile is set.
    const bool withAddress = !hideUrlInLogFile && !address.isEmpty();
    AppendUpdateLog(logFileName, m_clock.now(), withAddress ? QStringLiteral("%1 (%2)").arg(text, address.toString()) : text);
}

QString WebUpdate::problem(const QString& text, const QString& logged, const QUrl& address) const
{
    log(logged, address);
    return text;
}

// A value the registry store cannot take is logged: the update itself went well.
void WebUpdate::remember(const std::function<void()>& write, const QString& key)
{
    // A createKey failure is thrown so the same catch logs it alongside exceptions from `write`;
    // nothing reaches the caller.
    try {
        if (!m_registry.createKey(key))
            throw std::runtime_error("the key cannot be made");
        write();
    } catch (const std::exception& error) {
        log(QStringLiteral("Cannot record in the registry store: %1").arg(QString::fromUtf8(error.what())));
    }
}

QString WebUpdate::releaseKey() const
{
    return lastEntryKey + QStringLiteral("\\UpdateRelease");
}

bool WebUpdate::isNew(const UpdateFile& file) const
{
    const QFileInfo installed(packageFolder + file.path);
    // A missing file, a non-file or a different size counts as new without hashing. Only same-size
    // files are hashed, and an unreadable one hashes to empty and so also counts as new.
    if (!installed.exists() || !installed.isFile() || installed.size() != file.size)
        return true;
    return FileSha256(installed.filePath()) != file.sha256;
}

WebUpdate::Check WebUpdate::check()
{
    Check result;
    result.base = QUrl(url);
    log(QStringLiteral("Checking for an update"), result.base);
    if (!AddressAllowed(result.base)) {
        result.problem = problem(QStringLiteral("The update address is refused: updates are only fetched over a secure (https) connection."),
                                 QStringLiteral("Refused: the control file's address is not https"), result.base);
        return result;
    }
    // Any status but 200 is reported as unreachable.
    const HttpReply reply = m_http.get(result.base.toString(), kControlFileTimeout);
    if (reply.status != 200) {
        result.problem = problem(QStringLiteral("The update server cannot be reached. Check the connection to the Internet and try again later."),
                                 QStringLiteral("No control file (status %1)").arg(reply.status), result.base);
        return result;
    }
    QString error;
    const std::optional<UpdateRules> rules = ReadUpdateRules(reply.body, error);
    // This is logged without the address.
    if (!rules) {
        result.problem = problem(QStringLiteral("The update information on the server is damaged (%1).").arg(error),
                                 QStringLiteral("Refused: bad control file: %1").arg(error));
        return result;
    }
    result.rules = *rules;

    // The signature is checked only when the key file exists. A key file that exists but holds no
    // valid key refuses the update instead of skipping the check.
    if (QFileInfo::exists(publicKeyFile)) {
        QFile keyFile(publicKeyFile);
        // At most 1024 bytes are read; ReadKeyFile uses only the first line.
        const QByteArray key = keyFile.open(QIODevice::ReadOnly) ? ReadKeyFile(keyFile.read(1024), 32) : QByteArray();
        if (key.isEmpty()) {
            result.problem = problem(QStringLiteral("The package's update key is damaged, so no update can be trusted."),
                                     QStringLiteral("Refused: the public key file holds no key"));
            return result;
        }
        if (!VerifyUpdateRules(result.rules, key)) {
            result.problem = problem(QStringLiteral("The update is not signed by the package's maker, so it is not installed."),
                                     result.rules.signature.isEmpty() ? QStringLiteral("Refused: the control file is not signed")
                                                                      : QStringLiteral("Refused: the control file's signature is not valid"));
            return result;
        }
    }

    // Highest counts only when stored as an integer. Otherwise it is 0, so any release passes.
    const qint64 highest = m_registry.valueType(releaseKey(), QStringLiteral("Highest")) == RegistryStore::ValueType::Integer
        ? m_registry.readInteger(releaseKey(), QStringLiteral("Highest")) : 0;
    // An equal release passes, so checking the same release again still works; only a lower one is
    // refused.
    if (result.rules.release < highest) {
        result.problem = problem(QStringLiteral("The server offers release %1, older than release %2 seen before, so it is not installed.")
                                     .arg(result.rules.release).arg(highest),
                                 QStringLiteral("Refused: release %1 is older than release %2").arg(result.rules.release).arg(highest));
        return result;
    }

    // This installer only answers mayWrite; nothing is staged here.
    const UpdateInstaller installer(packageFolder);
    // Every listed file is checked, unchanged ones too, so one bad path or address refuses the
    // whole release.
    for (const UpdateFile& file : result.rules.files) {
        if (!installer.mayWrite(file.path, error)) {
            result.problem = problem(QStringLiteral("The update is refused, and nothing was changed: %1.").arg(error),
                                     QStringLiteral("Refused: %1").arg(error));
            return result;
        }
        // A relative address resolves against the control file's address.
        const QUrl address = result.base.resolved(QUrl(file.address));
        if (!AddressAllowed(address)) {
            result.problem = problem(QStringLiteral("The update address is refused: updates are only fetched over a secure (https) connection."),
                                     QStringLiteral("Refused: the address of %1 is not https").arg(file.path), address);
            return result;
        }
        if (isNew(file))
            result.newFiles.append(file);
    }
    // Highest is only raised, never lowered, and only after every test passed. It is stored as a
    // 32-bit integer.
    if (result.rules.release > highest && result.rules.release <= std::numeric_limits<qint32>::max())
        remember([&] { m_registry.writeInteger(releaseKey(), QStringLiteral("Highest"), qint32(result.rules.release)); },
                 releaseKey());
    log(QStringLiteral("Release %1 of %2: %3 of %4 files new (%5)")
            .arg(result.rules.release)
            .arg(result.rules.date.toString(QStringLiteral("dd/MM/yyyy")))
            .arg(result.newFiles.size())
            .arg(result.rules.files.size())
            .arg(Size(result.newBytes())));
    return result;
}

bool WebUpdate::NewVersionAvailable()
{
    // check() also logs and may raise Highest.
    const Check found = check();
    return found.problem.isEmpty() && !found.newFiles.isEmpty();
}

void WebUpdate::reportNothingNew()
{
    if (onStatus)
        onStatus(QStringLiteral("No new version found"), kNoNewVersion, 0);
}

QString WebUpdate::download(const Check& check,
                            const std::function<bool(int file, qint64 fileBytes, qint64 allBytes)>& progress)
{
    // beginStaging empties any earlier downloads first.
    UpdateInstaller installer(packageFolder);
    if (!installer.beginStaging())
        return problem(QStringLiteral("The update cannot be saved in the package folder: it may be read-only or the disk full."),
                       QStringLiteral("The staging folder cannot be made"));
    qint64 before = 0;
    for (int index = 0; index < check.newFiles.size(); ++index) {
        const UpdateFile& file = check.newFiles[index];
        const QUrl address = check.base.resolved(QUrl(file.address));
        // The n-th new file goes to stagedFile(n), the same order install uses for `paths`, so
        // both calls need the same Check.
        const QString staged = installer.stagedFile(index);
        const HttpDownload fetched = m_http.download(address.toString(), staged, file.size, kStallTimeout, [&](qint64 received) {
            // allBytes is the published sizes of finished files plus the bytes received for this
            // one.
            return progress(index, received, before + received);
        });
        QString failure;
        using End = HttpDownload::End;
        switch (fetched.end) {
        case End::Done:
            // A completed download is still refused unless its byte count and the staged file's
            // SHA-256 match the published ones.
            if (fetched.bytes != file.size || FileSha256(staged) != file.sha256)
                failure = problem(QStringLiteral("\"%1\" arrived damaged (its size or checksum is not the published one), so the update is not installed.").arg(file.path),
                                  QStringLiteral("Refused: %1 does not match its size or SHA-256").arg(file.path), address);
            break;
        case End::TooLarge:
            failure = problem(QStringLiteral("\"%1\" is larger than published, so the update is not installed.").arg(file.path),
                              QStringLiteral("Refused: %1 is larger than %2 bytes").arg(file.path).arg(file.size), address);
            break;
        case End::Stalled:
            failure = problem(QStringLiteral("The download of \"%1\" stopped: nothing arrived for 30 seconds. Try again later.").arg(file.path),
                              QStringLiteral("Stalled: %1").arg(file.path), address);
            break;
        case End::WriteFailed:
            failure = problem(QStringLiteral("\"%1\" cannot be saved: the disk may be full.").arg(file.path),
                              QStringLiteral("Cannot write %1").arg(file.path));
            break;
        case End::Cancelled:
            failure = problem(QStringLiteral("The update was cancelled; nothing was changed."), QStringLiteral("Cancelled"));
            break;
        case End::Failed:
            failure = problem(QStringLiteral("\"%1\" could not be downloaded. Check the connection to the Internet and try again later.").arg(file.path),
                              QStringLiteral("Download failed (status %1): %2").arg(fetched.status).arg(file.path), address);
            break;
        }
        // Any failure discards the whole staging folder, so files already downloaded are dropped
        // too and a retry starts over.
        if (!failure.isEmpty()) {
            installer.discard();
            return failure;
        }
        log(QStringLiteral("Downloaded %1 (%2)").arg(file.path, Size(file.size)));
        // Advances by the published size, which equals the bytes checked above.
        before += file.size;
    }
    return {};
}

QString WebUpdate::install(const Check& check)
{
    // The staged files from download are used, matched by index to the paths built below.
    UpdateInstaller installer(packageFolder);
    QStringList paths;
    for (const UpdateFile& file : check.newFiles)
        paths.append(file.path);
    QString error;
    // On failure the staging folder is discarded as well.
    if (!installer.install(paths, error)) {
        installer.discard();
        return problem(QStringLiteral("The update could not be installed, and the package was left as it was: %1").arg(error),
                       QStringLiteral("Installation failed: %1").arg(error));
    }
    log(QStringLiteral("Installed release %1: %2 files").arg(check.rules.release).arg(paths.size()));
    const QString recordKey = lastEntryKey + u'\\' + lastEntrySection;
    // Read the clock once so the date and time stored below agree.
    const QDateTime now = m_clock.now();
    remember([&] {
        m_registry.writeString(recordKey, kLastDate, now.toString(QStringLiteral("dd/MM/yyyy")));
        m_registry.writeString(recordKey, kLastTime, now.toString(QStringLiteral("hh:mm")));
    }, recordKey);
    // Runs only after a successful install and after the record is written.
    if (onSuccess)
        onSuccess();
    return {};
}

void WebUpdate::discardDownloads()
{
    // Drops the downloads of a check that will not be installed.
    UpdateInstaller(packageFolder).discard();
}

QString WebUpdate::lastUpdate() const
{
    const QString recordKey = lastEntryKey + u'\\' + lastEntrySection;
    const auto text = [&](const QString& name) {
        // A value stored as any other type counts as missing.
        return m_registry.valueType(recordKey, name) == RegistryStore::ValueType::String
            ? m_registry.readString(recordKey, name) : QString();
    };
    const QString date = text(kLastDate);
    // Without a date the result is empty even when a time exists; a missing time leaves a trailing
    // space that trimmed removes.
    return date.isEmpty() ? QString() : (date + u' ' + text(kLastTime)).trimmed();
}
