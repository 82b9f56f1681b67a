#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// "update-rules.inf", the control file of a release: which files make the package's
// current release and where to fetch them. The format is described in
// update-rules.md beside this file.

// One file of a release.
struct UpdateFile {
    QString path;      // relative to the package folder, "/" between its parts
    QString address;   // as written: absolute, or relative to the control file
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

struct UpdateRules {
    qint64 release = 0;
    QDate date;
    QList<UpdateFile> files;
    // The signature line's signature (64 bytes) and the bytes it signs; empty when the
    // file is not signed.
    QByteArray signature;
    QByteArray signedBytes;
};

// Reads a control file. Gives the first fault found, with its line number, in `error`
// and no rules when the text is not a control file: an unknown or missing format line,
// a missing or repeated release or date, a file line that does not parse, a path that
// is not a plain relative path inside the package (see SafeRelativePath), a path listed
// twice or listed as a file and as a folder of another, a signature line that is not the
// last.
std::optional<UpdateRules> ReadUpdateRules(const QByteArray& text, QString& error);

// The control file for `rules` (without a signature line).
QByteArray WriteUpdateRules(const UpdateRules& rules);

// The SHA-256 of a file, read as a stream; empty when it cannot be read.
QByteArray FileSha256(const QString& path);

// Whether `path` names a file inside the package: relative, "/" between non-empty
// parts, none of them "." or "..", no "\" (a Windows separator that would make one part
// of two) and no control characters.
bool SafeRelativePath(const QString& path);

// Ed25519 keys and signatures (libsodium). A public key file holds the key's 32 bytes in
// Base64 on its first line; a secret key file its 64 bytes.
struct UpdateKeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};
UpdateKeyPair MakeUpdateKeyPair();
// `text` with a signature line made with `secretKey` appended.
QByteArray SignUpdateRules(const QByteArray& text, const QByteArray& secretKey);
// Whether the rules carry a signature by `publicKey` that is valid for what they say.
bool VerifyUpdateRules(const UpdateRules& rules, const QByteArray& publicKey);
// The key of a key file's text; empty when it holds no key of `size` bytes.
QByteArray ReadKeyFile(const QByteArray& text, int size);
