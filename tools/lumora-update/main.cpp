// lumora-update: the package maker's tool for releases. It makes the key pair that signs
// a package's releases, writes a release folder's signed control file ("update-rules.inf",
// launcher/update/update-rules.md) and checks one.

#include "launcher/update/UpdateInstaller.h"
#include "launcher/update/UpdateRules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

const char kUsage[] =
    "Usage:\n"
    "  lumora-update keygen SECRET_KEY_FILE PUBLIC_KEY_FILE\n"
    "      Makes a key pair to sign a package's releases. The public key goes into the\n"
    "      package's support-files folder as update-key.pub; keep the secret key private.\n"
    "  lumora-update sign --key SECRET_KEY_FILE --release N [--date YYYY-MM-DD] RELEASE_FOLDER\n"
    "      Writes RELEASE_FOLDER/update-rules.inf, signed with the secret key: every file\n"
    "      below the folder, as it goes into the package. N is the release's number (1 to\n"
    "      2147483647), higher than the one before; the date is today's unless given.\n"
    "  lumora-update verify PUBLIC_KEY_FILE CONTROL_FILE\n"
    "      Reads a control file and checks its signature by the public key.\n";

const QString kControlFileName = QStringLiteral("update-rules.inf");
constexpr int kPublicKeySize = 32;
constexpr int kSecretKeySize = 64;
// A key file's key is on its first line; reading this much of the file is plenty.
constexpr qint64 kKeyFileBytes = 1024;
// Published files: the control file and the public key.
constexpr QFileDevice::Permissions kPublished =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Arguments the tool does not understand, with the reason when the usage alone does not
// say it.
struct UsageError {
    QString reason;
};

// Why a command failed, for the person who ran it.
struct Failure {
    QString reason;
};

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Reads the arguments that follow the command: its options, and exactly `count` others,
// which it gives.
QStringList ReadArguments(QCommandLineParser& parser, const QStringList& arguments, qsizetype count)
{
    // The parser skips the first argument, the program's name; here it is the command.
    if (!parser.parse(arguments) || parser.positionalArguments().size() != count)
        throw UsageError{parser.errorText()};
    return parser.positionalArguments();
}

// Writes `bytes` to `path` whole or not at all: into a temporary file beside it, which
// gets `permissions` before its first byte and takes the name `path` once complete.
void WriteWhole(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions)
        || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}

QByteArray ReadKey(const QString& path, int size, const QString& kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    const QByteArray key = ReadKeyFile(file.read(kKeyFileBytes), size);
    if (key.isEmpty())
        throw Failure{QStringLiteral("%1 holds no %2 (%3 bytes in Base64 on its first line)").arg(path, kind).arg(size)};
    return key;
}

qint64 ReadRelease(const QString& text)
{
    bool ok = false;
    const qint64 release = text.toLongLong(&ok);
    if (!ok || release < 1 || release > std::numeric_limits<qint32>::max())
        throw UsageError{QStringLiteral("the release is a whole number from 1 to 2147483647, not \"%1\"").arg(text)};
    return release;
}

QDate ReadDate(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw UsageError{QStringLiteral("the date is written YYYY-MM-DD, not \"%1\"").arg(text)};
    return date;
}

// The entry of the release file `file`, whose path in the package is `path`: its size and
// SHA-256, read as a stream, and its address relative to the control file, which lies at
// the release folder's root.
UpdateFile DescribeFile(const QString& file, const QString& path)
{
    const QByteArray sha256 = FileSha256(file);
    if (sha256.isEmpty())
        throw Failure{QStringLiteral("cannot read %1").arg(file)};
    QStringList segments = path.split(u'/');
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return {path, segments.join(u'/'), QFileInfo(file).size(), sha256};
}

// Every regular file below `folder`, sorted by path, except the control file and what
// lies in a staging folder. A link, anything else that is neither a file nor a folder,
// and a name that cannot be part of a package path stop it.
QList<UpdateFile> ReleaseFiles(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        throw Failure{QStringLiteral("%1 is not a folder").arg(folder)};
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QList<UpdateFile> files;
    QDirIterator entries(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        const QString path = root.relativeFilePath(entry.filePath());
        if (path == kControlFileName || path.split(u'/').contains(UpdateInstaller::StagingFolderName()))
            continue;
        if (entry.isSymLink())
            throw Failure{QStringLiteral("%1 is a symbolic link; a release holds only files and folders").arg(entry.filePath())};
        if (entry.isDir())
            continue;
        if (!entry.isFile())
            throw Failure{QStringLiteral("%1 is not a regular file").arg(entry.filePath())};
        if (!SafeRelativePath(path))
            throw Failure{QStringLiteral("\"%1\" cannot be a path in a package (its name holds a \\ or a control character)").arg(path)};
        files.append(DescribeFile(entry.filePath(), path));
    }
    std::sort(files.begin(), files.end(), [](const UpdateFile& a, const UpdateFile& b) { return a.path < b.path; });
    return files;
}

int Keygen(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QStringList keyFiles = ReadArguments(parser, arguments, 2);
    const QString& secretKeyFile = keyFiles[0];
    const QString& publicKeyFile = keyFiles[1];
    if (QFileInfo(secretKeyFile).absoluteFilePath() == QFileInfo(publicKeyFile).absoluteFilePath())
        throw UsageError{QStringLiteral("the two keys go into two files")};
    for (const QString& keyFile : keyFiles) {
        if (QFileInfo::exists(keyFile))
            throw Failure{QStringLiteral("%1 exists already; a key file is never overwritten").arg(keyFile)};
    }
    const UpdateKeyPair keys = MakeUpdateKeyPair();
    if (keys.secretKey.isEmpty())
        throw Failure{QStringLiteral("cannot make a key pair: libsodium does not start")};
    WriteWhole(secretKeyFile, keys.secretKey.toBase64() + '\n', kPrivate);
    WriteWhole(publicKeyFile, keys.publicKey.toBase64() + '\n', kPublished);
    Print(stdout, QStringLiteral("Secret key (keep it private): %1\nPublic key (the package's update-key.pub): %2\n")
                      .arg(secretKeyFile, publicKeyFile));
    return 0;
}

int Sign(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption key(QStringLiteral("key"), {}, QStringLiteral("SECRET_KEY_FILE"));
    const QCommandLineOption release(QStringLiteral("release"), {}, QStringLiteral("N"));
    const QCommandLineOption date(QStringLiteral("date"), {}, QStringLiteral("YYYY-MM-DD"));
    parser.addOptions({key, release, date});
    const QString folder = ReadArguments(parser, arguments, 1).first();
    if (!parser.isSet(key) || !parser.isSet(release))
        throw UsageError{QStringLiteral("sign needs --key and --release")};

    UpdateRules rules;
    rules.release = ReadRelease(parser.value(release));
    rules.date = parser.isSet(date) ? ReadDate(parser.value(date)) : QDate::currentDate();
    const QByteArray secretKey = ReadKey(parser.value(key), kSecretKeySize, QStringLiteral("secret key"));
    rules.files = ReleaseFiles(folder);
    const QByteArray signedText = SignUpdateRules(WriteUpdateRules(rules), secretKey);
    if (signedText.isEmpty())
        throw Failure{QStringLiteral("cannot sign: libsodium does not start")};
    const QString controlFile = QDir(folder).filePath(kControlFileName);
    WriteWhole(controlFile, signedText, kPublished);
    Print(stdout, QStringLiteral("%1: release %2 of %3, %4 files, signed\n")
                      .arg(controlFile)
                      .arg(rules.release)
                      .arg(rules.date.toString(Qt::ISODate))
                      .arg(rules.files.size()));
    return 0;
}

int Verify(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QStringList files = ReadArguments(parser, arguments, 2);
    const QByteArray publicKey = ReadKey(files[0], kPublicKeySize, QStringLiteral("public key"));
    const QString& controlFile = files[1];
    QFile input(controlFile);
    if (!input.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("cannot read %1: %2").arg(controlFile, input.errorString())};
    QString error;
    const std::optional<UpdateRules> rules = ReadUpdateRules(input.readAll(), error);
    if (!rules)
        throw Failure{QStringLiteral("%1 is not a valid control file: %2").arg(controlFile, error)};
    if (!VerifyUpdateRules(*rules, publicKey)) {
        throw Failure{rules->signature.isEmpty()
                          ? QStringLiteral("%1 is not signed").arg(controlFile)
                          : QStringLiteral("%1: the signature is not valid for this public key").arg(controlFile)};
    }
    Print(stdout, QStringLiteral("release %1\ndate %2\nfiles %3\nsignature valid\n")
                      .arg(rules->release)
                      .arg(rules->date.toString(Qt::ISODate))
                      .arg(rules->files.size()));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication app(argc, argv);
    // The command, then its arguments.
    const QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    try {
        if (command == u"keygen")
            return Keygen(arguments);
        if (command == u"sign")
            return Sign(arguments);
        if (command == u"verify")
            return Verify(arguments);
        throw UsageError{};
    } catch (const UsageError& error) {
        if (!error.reason.isEmpty())
            Print(stderr, QStringLiteral("lumora-update: %1\n").arg(error.reason));
        Print(stderr, QString::fromLatin1(kUsage));
        return 2;
    } catch (const Failure& failure) {
        Print(stderr, QStringLiteral("lumora-update: %1\n").arg(failure.reason));
        return 1;
    }
}
