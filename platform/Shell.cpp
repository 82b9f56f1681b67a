/*
 * Works out how a program is started and hands files, links and programs to the desktop without
 * waiting. DesktopShell::run starts only what PlanProgramLaunch returns and silently drops an
 * empty plan.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A Windows program starts with the "MZ" signature of its DOS header.
bool IsWindowsProgram(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

QUrl ToUrl(const QString& fileOrLink)
{
    if (QFileInfo::exists(fileOrLink))
        return QUrl::fromLocalFile(QFileInfo(fileOrLink).absoluteFilePath());
    // A string that names no existing file is left to Qt's guess at a web address.
    return QUrl::fromUserInput(fileOrLink);
}

} // namespace

LaunchCommand PlanProgramLaunch(const QString& program, const QStringList& arguments,
                                const QString& winePath)
{
    const QFileInfo info(program);
    if (!info.isFile())
        return {};
    // The MZ test comes before the executable test, so a Windows program needs no execute bit.
    // Wine then receives the program's absolute path ahead of the arguments.
    if (IsWindowsProgram(program)) {
        if (winePath.isEmpty())
            return {};
        return {winePath, QStringList{info.absoluteFilePath()} + arguments};
    }
    if (!info.isExecutable())
        return {};
    return {info.absoluteFilePath(), arguments};
}

void DesktopShell::open(const QString& fileOrLink)
{
    QDesktopServices::openUrl(ToUrl(fileOrLink));
}

void DesktopShell::run(const QString& program, const QStringList& arguments)
{
    const LaunchCommand launch =
        PlanProgramLaunch(program, arguments, QStandardPaths::findExecutable("wine"));
    if (!launch.command.isEmpty())
        QProcess::startDetached(launch.command, launch.arguments);
}
