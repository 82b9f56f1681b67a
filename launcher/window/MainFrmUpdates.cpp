// The main window's version check and updates: the update component's set-up at start,
// the comparison with the published major version, the major-update notice, the update
// offer and the update button.
#include "launcher/window/MainFrmU.h"

#include "launcher/online/PackageVersions.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/package/StoredState.h"
#include "launcher/update/UpdateLog.h"
#include "launcher/update/WebUpdate.h"
#include "launcher/window/MajorUpdateNoticeFrmU.h"
#include "launcher/window/UpdateWizard.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

void TMainFrm::SetUpWebUpdate()
{
    // Points the update component at the package's registry key, log file, folder and public key
    // file. Its callbacks capture `this`, so the window must outlive any report from m_webUpdate.
    m_webUpdate->lastEntryKey = m_packageRegistryKey;
    m_webUpdate->logFileName = Unit.FilesFolder + UpdateLogName();
    m_webUpdate->packageFolder = Unit.AppFolder;
    m_webUpdate->publicKeyFile = Unit.FilesFolder + QStringLiteral("update-key.pub");
    // Status reports pass through Guarded; the success report calls its handler directly.
    m_webUpdate->onStatus = [this](const QString& text, int status, int error) {
        Guarded([&] { UiWebUpdateStatus(m_updateWizard, text, status, error); });
    };
    m_webUpdate->onSuccess = [this] { UiWebUpdateSuccess(m_updateWizard); };
    // The wizard takes the window's font, reading direction and billboard picture, so it looks
    // like the main window.
    m_updateWizard->setFont(font());
    m_updateWizard->setLayoutDirection(layoutDirection());
    m_updateWizard->setBillBoard(BitmapSetting(SettingRow::UpdateWindowLeftImageBmp));
}

void TMainFrm::RunVersionCheck(const QString& updateRulesUrl)
{
    // Each problem from the comparison gets its own warning box before the outcome is acted on, so
    // a check with problems still goes on to the notice or the offer. For example, problems {2, 5}
    // give "Version Check Problem 2" and then "Version Check Problem 5".
    const VersionComparison comparison = CompareMajorVersions(Unit.LocalMajorVersion, Unit.ServerMajorVersion);
    for (int problem : comparison.problems)
        m_seams.messageBoxes.show(this, QStringLiteral("Warning"), QStringLiteral("Version Check Problem %1").arg(problem),
                                  MessageIcon::Warning, {MessageButton::Ok});
    // An outdated major version gets the notice instead of the offer, and updateRulesUrl is then
    // not used.
    if (comparison.outdated)
        ShowMajorUpdateNotice();
    else
        OfferUpdate(updateRulesUrl);
}

void TMainFrm::ShowMajorUpdateNotice()
{
    // The outdated label stays shown whatever the answer to the notice.
    m_ui.Label_OutDated->show();
    const ResourceStringRepository& strings = ResourceStrings();
    using namespace LumoraLangZ;
    // Only an accepted notice (its button or Enter) opens the user panel in the interface's
    // language; closing it with the close box opens nothing.
    if (ShowNotice({strings.text(MajorUpdateNoticeTitle), strings.text(MajorUpdateTitle),
                    strings.text(MajorUpdateNotice), strings.text(MajorUpdateGetButton)})
        == QDialog::Accepted)
        m_seams.shell.open(UserPanelUrl(Unit.LanguageCode));
}

void TMainFrm::OfferUpdate(const QString& updateRulesUrl)
{
    // The rules URL is set before NewVersionAvailable is first asked below.
    m_webUpdate->url = updateRulesUrl;
    // The button is enabled even when no new version is found, so the user can ask again by hand.
    m_ui.SpeedButton_Update->setEnabled(true);
    // m_updateRunning stays true until this method returns on any path, so SpeedButton_UpdateClick
    // ignores clicks during the question or the wizard. On return, the rollback restores the
    // previous value rather than writing false.
    const QScopedValueRollback offering(m_updateRunning, true);
    if (!m_webUpdate->NewVersionAvailable())
        return;
    m_ui.Label_OutDated->show();
    if (AskForUpdate())
        RunUpdateWizard();
    else
        m_seams.messageBoxes.show(this, QStringLiteral("Warning"), ResourceStrings().text(LumoraLangZ::UpdateWarning),
                                  MessageIcon::Warning, {MessageButton::Ok});
    // Asked again after the question: the label is hidden only if no new version is left now.
    // After a declined offer it normally stays shown.
    if (!m_webUpdate->NewVersionAvailable())
        m_ui.Label_OutDated->hide();
}

// The questions are owned by the window, so that it cannot be used while one is open.
bool TMainFrm::AskForUpdate()
{
    // With QtMessageBoxes, Yes is the default button and No the escape button, so closing the box
    // counts as No.
    return m_seams.messageBoxes.show(this, QStringLiteral("Update available"),
                                     ResourceStrings().text(LumoraLangZ::UpdateConfirmation), MessageIcon::Question,
                                     {MessageButton::Yes, MessageButton::No})
        == MessageButton::Yes;
}

void TMainFrm::RunUpdateWizard()
{
    m_updateWizard->Execute();
}

void TMainFrm::SpeedButton_UpdateClick(QWidget*)
{
    // A click that reaches the button while an offer or a wizard is under way (a window
    // manager may deliver one) starts nothing more.
    if (m_updateRunning)
        return;
    const QScopedValueRollback running(m_updateRunning, true);
    if (m_webUpdate->NewVersionAvailable()) {
        if (AskForUpdate())
            RunUpdateWizard();
        return;
    }
    // Reached only when no new version is found. Yes clears the stored last update under the
    // package key and asks again; the wizard then runs without a further question only if that
    // second check finds a new version.
    const MessageButton answer = m_seams.messageBoxes.show(
        this, QStringLiteral("No new update"), ResourceStrings().text(LumoraLangZ::NoNewUpdate), MessageIcon::Question,
        {MessageButton::Yes, MessageButton::No});
    if (answer != MessageButton::Yes)
        return;
    DeleteLastUpdate(m_seams.registry, m_packageRegistryKey);
    if (m_webUpdate->NewVersionAvailable())
        RunUpdateWizard();
}

void TMainFrm::UiWebUpdateStatus(QObject*, const QString&, int status, int)
{
    // Only the "no new version" status is acted on: it stamps the last update under the package
    // key with the clock and the system's regional separators. The text and the error are ignored.
    if (status == WebUpdate::kNoNewVersion)
        StampLastUpdate(m_seams.registry, m_seams.clock, m_packageRegistryKey, SystemRegionalSeparators());
}

// A successful update needs nothing more from the window.
void TMainFrm::UiWebUpdateSuccess(QObject*) {}
