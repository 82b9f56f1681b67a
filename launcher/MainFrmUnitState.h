#pragma once

#include "launcher/SiteConfig.h"

#include <QString>
#include <QStringList>

// The values the main window's subsystems share. They belong to the process, not to the
// window: one value, each field starting as listed, put back whole by
// FinalizeMainFrmUnitState when the program ends. Empty strings mean "not found".
struct MainFrmUnitState {
    // Package folders and catalogue.
    QString AppFolder;
    QString BotsFolder;
    QString FilesFolder;
    QString TutorialsFolder;
    QStringList g_OtherFolders;
    QString BotsFolderZbsFile;
    QString ZbsEngineExe;
    QString EngineExe;
    // Language.
    qint32 LanguageId = 1033;
    QString LanguageName = QStringLiteral("English");
    QString LanguageCode = QStringLiteral("en");
    bool IsPersian = false;
    // Side bar and pages.
    QString HelpUrl = QString::fromLatin1(kSiteRoot) + QStringLiteral("/en/knowledge-base");
    QString SelectedButtonName;
    bool SpreadsheetModified = false;
    qint32 ReturnPageIndex = 0;
    QString CurrentExcelFile;
    QString CurrentPdfFile;
    QString CurrentVideoFile;
    // Versions.
    QString ServerMajorVersion = QStringLiteral("0.0");
    QString LocalMajorVersion = QStringLiteral("0.0");
    QString LocalMinorVersion = QStringLiteral("0.0");
    // The first activation's online work has run.
    bool FirstActivationDone = false;
};

inline MainFrmUnitState Unit;

// Puts every unit-level value back to its initial value.
inline void FinalizeMainFrmUnitState()
{
    Unit = MainFrmUnitState();
}
