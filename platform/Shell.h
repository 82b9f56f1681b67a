#pragma once

#include <QString>
#include <QStringList>

// Hands files, links and programs to the desktop, as a user double-clicking them would.
// Nothing is reported back: the caller never learns whether anything opened.
class Shell {
public:
    virtual ~Shell() = default;

    // Opens a file or a web link in the user's default program.
    virtual void open(const QString& fileOrLink) = 0;

    // Starts `program` with the given arguments, each handed over as it is (no shell, no
    // splitting), and does not wait for it.
    virtual void run(const QString& program, const QStringList& arguments) = 0;
};

class DesktopShell final : public Shell {
public:
    void open(const QString& fileOrLink) override;
    void run(const QString& program, const QStringList& arguments) override;
};

// How DesktopShell::run starts a program, worked out without starting anything: the
// command and its arguments, or an empty command when the program cannot be started
// here (neither a native executable nor a Windows program with wine installed).
struct LaunchCommand {
    QString command;
    QStringList arguments;
};
LaunchCommand PlanProgramLaunch(const QString& program, const QStringList& arguments,
                                const QString& winePath);
