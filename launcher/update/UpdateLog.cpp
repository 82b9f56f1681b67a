/*
 * Builds one log line from the time and the text, with control and line-separator characters
 * escaped, in UTF-8 and ending in a newline, then appends it in a single write.
 */
#include "launcher/update/UpdateLog.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

QString EscapeControlCharacters(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            escaped += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            escaped += c;
    }
    return escaped;
}

void AppendUpdateLog(const QString& logFileName, const QDateTime& when, const QString& text)
{
    // An empty name turns logging off before any file is opened.
    if (logFileName.isEmpty())
        return;
    const QByteArray line =
        (when.toString(QStringLiteral("dd/MM/yyyy hh:mm")) + u' ' + EscapeControlCharacters(text)).toUtf8() + '\n';
    QString error;
    const int fd = OpenRegularFileForWriting(logFileName, O_APPEND | O_CREAT, error);
    // A log that cannot be opened drops the line, so logging never fails the caller.
    if (fd < 0)
        return;
    // A short or failed write is not retried.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), std::size_t(line.size()));
    ::close(fd);
}
