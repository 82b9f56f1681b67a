#include "launcher/DbgUnit.h"
#include "launcher/package/Catalogue.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/update/UpdateInstaller.h"
#include "launcher/update/UpdateLog.h"
#include "launcher/window/MainFrmU.h"
#include "launcher/window/QtMessageBoxes.h"
#include "platform/ErrorReport.h"
#include "platform/ExecutablePath.h"
#include "platform/LumoraError.h"
#include "platform/QuitSignals.h"
#include "platform/network/NetworkModule.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString executablePath = InvokedExecutablePath(arguments.value(0));

    // The trace log starts before the GUI does; a log that was asked for but cannot be
    // created stops the program once the error can be shown.
    std::optional<QString> logError;
    try {
        InitDebugLog(arguments, executablePath);
    } catch (const LumoraError& error) {
        logError = error.message();
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumora"));
    QtMessageBoxes messageBoxes;
    if (logError) {
        messageBoxes.show(nullptr, ErrorReportCaption(), *logError, MessageIcon::Error,
                          {MessageButton::Ok});
        return 1;
    }

    // An update that was interrupted is finished or rolled back before anything of the
    // package is read; one that cannot be is left for the next start, and a staging
    // folder that the launcher did not make is set aside untouched.
    SystemClock clock;
    const QString packageFolder = FolderWithDelimiter(executablePath);
    QString recoveryMessage;
    const UpdateInstaller::Recovery recovery = UpdateInstaller(packageFolder).recover(recoveryMessage);
    if (recovery != UpdateInstaller::Recovery::Nothing)
        AppendUpdateLog(DiscoverPackageFolders(packageFolder).FilesFolder + UpdateLogName(), clock.now(), recoveryMessage);
    if (recovery == UpdateInstaller::Recovery::Failed || recovery == UpdateInstaller::Recovery::SetAside)
        messageBoxes.show(nullptr, ErrorReportCaption(), recoveryMessage, MessageIcon::Error, {MessageButton::Ok});

    LumoraLangZ::RegisterStrings();
    DesktopShell shell;
    RegistryStore registry;
    registry.onLastingWriteProblem = [&](const QString& message) {
        messageBoxes.show(nullptr, ErrorReportCaption(), message, MessageIcon::Error, {MessageButton::Ok});
    };
    OnDemandHttpClient http;
    OnDemandIdentity identity;
    int exitCode = 0;
    {
        // Installed before the window is made. A signal that comes while it is being made
        // (its creation may wait in an error box) ends that wait and then the program; a
        // later one closes the window as the user would.
        std::unique_ptr<TMainFrm> mainFrm;
        bool quitWhileCreating = false;
        QuitSignals quitSignals([&] {
            if (mainFrm) {
                mainFrm->close();
                return;
            }
            quitWhileCreating = true;
            QApplication::exit();
        });
        mainFrm = std::make_unique<TMainFrm>(Seams{shell, messageBoxes, registry, http, clock, identity},
                                             executablePath);
        if (!quitWhileCreating) {
            mainFrm->show();
            // A window manager activates a new window; without one (a kiosk, a virtual
            // screen) nothing would, and the first activation's work would never run.
            mainFrm->activateWindow();
            exitCode = QApplication::exec();
        }
    }
    LumoraLangZ::UnregisterStrings();
    FinalizeDebugLog();
    FinalizeMainFrmUnitState();
    return exitCode;
}
