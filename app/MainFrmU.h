#pragma once

#include "platform/Seams.h"
#include "resources/SiteConfig.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// Unit-level state shared by the main window's subsystems. It belongs to the process,
// not to the window: each value starts as listed and is reset by
// FinalizeMainFrmUnitState when the program ends. Empty strings mean "not found".

// Package folders and catalogue.
inline QString AppFolder;
inline QString BotsFolder;
inline QString FilesFolder;
inline QString TutorialsFolder;
inline QStringList g_OtherFolders;
inline QString BotsFolderZbsFile;
inline QString ZbsEngineExe;
inline QString EngineExe;
// Language.
inline qint32 LanguageId = 1033;
inline QString LanguageName = QStringLiteral("English");
inline QString LanguageCode = QStringLiteral("en");
inline bool IsPersian = false;
// Side bar and pages.
inline QString HelpUrl = QString::fromLatin1(kSiteRoot) + QStringLiteral("/en/knowledge-base");
inline QString SelectedButtonName;
inline bool SpreadsheetModified = false;
inline qint32 ReturnPageIndex = 0;
inline QString CurrentExcelFile;
inline QString CurrentPdfFile;
inline QString CurrentVideoFile;
// Versions.
inline QString ServerMajorVersion = QStringLiteral("0.0");
inline QString LocalMajorVersion = QStringLiteral("0.0");
inline QString LocalMinorVersion = QStringLiteral("0.0");
// The first activation's online work has run.
inline bool FirstActivationDone = false;

// Puts every unit-level value back to its initial value.
void FinalizeMainFrmUnitState();

// The file version of an executable as " major.minor.release.build" (with the leading
// blank), or empty when the file holds no version record.
QString GetFileVersionString(const QString& fileName);

// The launcher's main window. Its creation configures the whole window from the
// package beside `executablePath`; an error in any step ends the configuration there,
// is shown in an error box, and the window opens with what was done.
class TMainFrm : public QWidget {
    Q_OBJECT

public:
    TMainFrm(const Seams& seams, const QString& executablePath, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormActivate();

    // Runs a handler inside the application's error report.
    void Guarded(const std::function<void()>& handler);

    Seams m_seams;
    QString m_executablePath;
};
