/*
 * Parses, writes, signs and checks a release's control file. ReadUpdateRules walks the text line
 * by line and stops at the first fault. The format line must come first, then release, date and
 * file lines in any order. A signature line keeps everything before it as signedBytes, which
 * VerifyUpdateRules checks with Ed25519. SignUpdateRules produces that layout: the text, ending in
 * a newline, then one signature line. WriteUpdateRules emits the unsigned fields in an order the
 * reader accepts. SodiumReady initialises libsodium once, before any key, sign or verify call.
 */
#include "launcher/update/UpdateRules.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <sodium.h>

#include <limits>

namespace {

const QByteArray kFormatLine = "lumora-update-rules 1";
const QByteArray kSignatureKeyword = "signature ";

bool SodiumReady()
{
    // A function-local static, so sodium_init runs on the first call only; a failed start stays
    // false for every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A whole decimal number without sign, of at most 15 digits.
std::optional<qint64> ReadCount(const QByteArray& text)
{
    // Fifteen digits keep the value below 10^15, so toLongLong cannot overflow. The digit test
    // refuses signs and spaces, while leading zeros pass: "007" reads as 7.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// Parses a file line's fields after "file ": size, SHA-256, address, path.
std::optional<UpdateFile> ReadFileLine(const QByteArray& fields)
{
    // Splitting on single spaces means two spaces between fields leave an empty part, which fails
    // ReadCount or the address test below.
    const QList<QByteArray> parts = fields.split(' ');
    if (parts.size() < 4)
        return std::nullopt;
    const std::optional<qint64> size = ReadCount(parts[0]);
    const QByteArray sha256 = QByteArray::fromHex(parts[1]);
    // fromHex skips characters that are not hex, so both lengths are tested: 64 characters with a
    // "z" among them decode to fewer than 32 bytes.
    if (!size || parts[1].size() != 64 || sha256.size() != 32 || parts[2].isEmpty())
        return std::nullopt;
    // The path starts after the three fields and their three spaces, so spaces inside it are kept.
    // With size "12", 64 hex digits and address "a.bin", the path starts at 2+64+5+3 = 74.
    const qsizetype pathStart = parts[0].size() + parts[1].size() + parts[2].size() + 3;
    return UpdateFile{QString::fromUtf8(fields.mid(pathStart)), QString::fromUtf8(parts[2]), *size, sha256};
}

} // namespace

QByteArray FileSha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A file that cannot be opened or fully read gives an empty result, which never equals a
    // 32-byte checksum.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

bool SafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\'))
        return false;
    for (const QChar c : path) {
        // Refuses U+0000 to U+001F and DEL.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    const QStringList parts = path.split(u'/');
    // An empty part catches a trailing or doubled slash: "a/" and "a//b" both fail.
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == u"." || part == u"..";
    });
}

std::optional<UpdateRules> ReadUpdateRules(const QByteArray& text, QString& error)
{
    UpdateRules rules;
    bool formatSeen = false;
    QSet<QString> paths;
    // Every proper prefix of every accepted path, so a file/folder clash is found whichever of the
    // two lines comes first.
    QSet<QString> folders; // of the paths listed so far
    qsizetype lineStart = 0;
    int lineNumber = 0;
    const auto fail = [&](const QString& what) {
        error = QStringLiteral("line %1: %2").arg(lineNumber).arg(what);
        return std::nullopt;
    };
    while (lineStart < text.size()) {
        ++lineNumber;
        // A last line without a newline runs to the end of the text. A final newline does not add
        // an empty line, because the loop stops once lineStart reaches text.size().
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        QByteArray line = text.mid(lineStart, lineEnd - lineStart);
        // Allows CRLF line ends by dropping one CR.
        if (line.endsWith('\r'))
            line.chop(1);
        // Start of the current line, kept because lineStart has already moved on; signedBytes ends
        // exactly here.
        const qsizetype thisLine = lineStart;
        lineStart = lineEnd + 1;
        // After the signature only blank lines may follow. Comment lines are refused too, since
        // this test comes before the comment skip.
        if (!rules.signature.isEmpty()) {
            if (line.trimmed().isEmpty())
                continue;
            return fail(QStringLiteral("nothing may follow the signature"));
        }
        // Blank and "#" lines are skipped anywhere before the signature, including before the
        // format line.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        if (!formatSeen) {
            // An exact match is required, so trailing spaces are refused.
            if (line != kFormatLine)
                return fail(QStringLiteral("not a control file (it must begin with \"%1\")").arg(QString::fromLatin1(kFormatLine)));
            formatSeen = true;
        } else if (line.startsWith("release ")) {
            const std::optional<qint64> release = ReadCount(line.mid(8));
            // A release of 0 means "not yet given", so a second release line fails. The bound
            // accepts 2147483647 and refuses 2147483648.
            if (rules.release != 0 || !release || *release == 0 || *release > std::numeric_limits<qint32>::max())
                return fail(QStringLiteral("the release must be given once, as a whole number above 0"));
            rules.release = *release;
        } else if (line.startsWith("date ")) {
            const QDate date = QDate::fromString(QString::fromLatin1(line.mid(5)), Qt::ISODate);
            // A year-month-day that does not exist, such as the 30th of February, is invalid and
            // refused.
            if (rules.date.isValid() || !date.isValid())
                return fail(QStringLiteral("the date must be given once, as year-month-day"));
            rules.date = date;
        } else if (line.startsWith("file ")) {
            const std::optional<UpdateFile> file = ReadFileLine(line.mid(5));
            if (!file)
                return fail(QStringLiteral("a file is written \"file SIZE SHA-256 ADDRESS PATH\""));
            if (!SafeRelativePath(file->path))
                return fail(QStringLiteral("\"%1\" is not a path inside the package").arg(file->path));
            if (paths.contains(file->path))
                return fail(QStringLiteral("\"%1\" is listed twice").arg(file->path));
            // A file may not also be a folder of another listed file.
            const QStringList parts = file->path.split(u'/');
            // Only proper prefixes: "a/b/c" gives "a" and "a/b".
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const QString folder = parts.mid(0, i).join(u'/');
                if (paths.contains(folder))
                    return fail(QStringLiteral("\"%1\" is listed as a file and as a folder of \"%2\"").arg(folder, file->path));
                folders.insert(folder);
            }
            // Catches a path that is a folder of an earlier file: "a/b" first, then "a".
            if (folders.contains(file->path))
                return fail(QStringLiteral("\"%1\" is listed as a file and as a folder of another file").arg(file->path));
            paths.insert(file->path);
            rules.files.append(*file);
        } else if (line.startsWith(kSignatureKeyword)) {
            // Only the decoded length is tested here. Whether the signature is valid is left to
            // VerifyUpdateRules.
            rules.signature = QByteArray::fromBase64(line.mid(kSignatureKeyword.size()).trimmed());
            if (rules.signature.size() != crypto_sign_BYTES)
                return fail(QStringLiteral("the signature is not a signature"));
            // Everything before the signature line, comments and blank lines included, is covered
            // by the signature.
            rules.signedBytes = text.left(thisLine);
        } else {
            return fail(QStringLiteral("unknown line"));
        }
    }
    // Empty or comment-only text ends here.
    if (!formatSeen)
        return fail(QStringLiteral("not a control file"));
    if (rules.release == 0 || !rules.date.isValid())
        return fail(QStringLiteral("the release or its date is missing"));
    return rules;
}

QByteArray WriteUpdateRules(const UpdateRules& rules)
{
    QByteArray text = kFormatLine + '\n';
    text += "release " + QByteArray::number(rules.release) + '\n';
    text += "date " + rules.date.toString(Qt::ISODate).toLatin1() + '\n';
    for (const UpdateFile& file : rules.files) {
        text += "file " + QByteArray::number(file.size) + ' ' + file.sha256.toHex() + ' '
            + file.address.toUtf8() + ' ' + file.path.toUtf8() + '\n';
    }
    return text;
}

UpdateKeyPair MakeUpdateKeyPair()
{
    // A failed libsodium start gives an empty pair.
    if (!SodiumReady())
        return {};
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    return {publicKey, secretKey};
}

QByteArray SignUpdateRules(const QByteArray& text, const QByteArray& secretKey)
{
    if (!SodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signedText = text;
    // The added newline puts the signature on its own line. It also makes the text before that
    // line, which the reader keeps as signedBytes, equal exactly what was signed.
    if (!signedText.isEmpty() && !signedText.endsWith('\n'))
        signedText += '\n';
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The signature length pointer is null because a detached signature always has
    // crypto_sign_BYTES bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(signedText.constData()), signedText.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signedText + kSignatureKeyword + signature.toBase64() + '\n';
}

bool VerifyUpdateRules(const UpdateRules& rules, const QByteArray& publicKey)
{
    // The sizes are checked before raw pointers reach libsodium, so it never reads past a buffer.
    if (!SodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || rules.signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(rules.signature.constData()),
               reinterpret_cast<const unsigned char*>(rules.signedBytes.constData()),
               rules.signedBytes.size(), reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

QByteArray ReadKeyFile(const QByteArray& text, int size)
{
    // Only the trimmed first line is decoded, in strict mode: any character that is not Base64
    // gives an empty key.
    const QByteArray key = QByteArray::fromBase64(text.split('\n').value(0).trimmed(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    return key.size() == size ? key : QByteArray();
}
