#include "spreadsheet/xlsx/WorkbookFile.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/XlsxFile.h"

#include <QSaveFile>
#include <QUndoStack>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace spreadsheet {

void LoadFromFile(Workbook& workbook, const QString& path)
{
    FileFormatOf(path); // refuses other files before reading them
    // Larger workbooks than that are pictures and media, not data for a bot.
    constexpr qint64 kMaxWorkbookBytes = qint64(256) << 20;
    FileContents file = ReadRegularFile(path, kMaxWorkbookBytes);
    if (!file.ok())
        throw SpreadsheetError(QObject::tr("Cannot open the workbook \"%1\". %2").arg(path, file.error));
    LoadFromXlsxData(workbook, file.bytes, path);
}

void LoadFromXlsxData(Workbook& workbook, const QByteArray& data, const QString& name)
{
    XlsxReader::load(workbook, data, name);
}

QByteArray SaveToXlsxData(const Workbook& workbook)
{
    return XlsxWriter::write(workbook, workbook.fileFormat());
}

QByteArray SaveToXlsxData(const Workbook& workbook, FileFormat format)
{
    return XlsxWriter::write(workbook, format);
}

void SaveToFile(Workbook& workbook, const QString& path)
{
    const QByteArray data = SaveToXlsxData(workbook, FileFormatOf(path));
    // QSaveFile writes a temporary file beside the target, keeps the target's
    // permissions and renames it into place only on commit.
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        reason = file.errorString();
    else if (::fsync(file.handle()) != 0) // a network file system may report a full disk only here
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (!file.commit())
        reason = file.errorString();
    if (!reason.isEmpty()) {
        file.cancelWriting(); // the temporary file goes, the target stays as it was
        throw SpreadsheetError(QObject::tr("Cannot save the workbook \"%1\". %2").arg(path, reason));
    }
    SyncFolderOf(path);
    workbook.undoStack()->setClean();
}

} // namespace spreadsheet
