// The main window's first activation: the client's identity and the news, then the
// check-in with the site's messages and the package version in its badge.
#include "launcher/window/MainFrmU.h"

#include "launcher/online/CheckIn.h"
#include "launcher/online/News.h"
#include "launcher/online/PackageVersions.h"
#include "launcher/online/WebRequests.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/package/StoredState.h"
#include "launcher/window/DockLayout.h"
#include "launcher/window/MainFrmBuilder.h"
#include "launcher/window/MajorUpdateNoticeFrmU.h"
#include "platform/ExecutablePath.h"

#include <QLabel>

#include <exception>

void TMainFrm::GatherIdentityAndNews()
{
    m_productName = Setting(SettingRow::ProductName);
    const QByteArray logOnName = m_seams.identity.logOnName();
    m_userName = UserNameFromSystem(logOnName.isNull() ? nullptr : logOnName.constData());
    m_adapterFingerprint = MacFingerprint(m_seams.identity.adapterAddresses());
    RunNewsStage();
}

// The indicator announces news from the moment it is asked for. A picture that cannot be
// shown does not keep the news from being announced; its error ends the stage after.
void TMainFrm::RunNewsStage()
{
    const QString reply = HttpPostJson(m_seams.http, NewsUrl(), NewsBody(m_productName, Unit.LanguageName));
    std::exception_ptr pictureError;
    try {
        LoadPictureSetting(m_ui.Image_News, SettingRow::NewsNewNewsPng);
    } catch (...) {
        pictureError = std::current_exception();
    }
    AnnounceNews(reply);
    if (pictureError)
        std::rethrow_exception(pictureError);
}

void TMainFrm::AnnounceNews(const QString& reply)
{
    const std::optional<NewsItem> news = SplitNewsReply(reply);
    if (!news)
        return;
    const std::optional<QDateTime> date = NewsDateTime(news->date);
    if (!date)
        return;
    if (NewsIsRead(*date, ReadNewsMark(m_seams.registry, m_packageRegistryKey))) {
        LoadPictureSetting(m_ui.Image_News, SettingRow::NewsNoNewsPng);
        return;
    }
    const ResourceStringRepository& strings = ResourceStrings();
    if (ShowNotice({strings.text(LumoraLangZ::NewsNoticeTitle), news->title, news->text,
                    strings.text(LumoraLangZ::NewsCheckButton)})
        == QDialog::Accepted)
        Label_ReadMoreClick(m_ui.Label_ReadMore);
}

void TMainFrm::Label_ReadMoreClick(QWidget* sender)
{
    m_seams.shell.open(sender->property("Hint").toString());
    WriteNewsMark(m_seams.registry, m_seams.clock, m_packageRegistryKey);
    LoadPictureSetting(m_ui.Image_News, SettingRow::NewsNoNewsPng);
}

void TMainFrm::RunCheckInStage()
{
    QString serverVersion = QStringLiteral("0.0");
    QString updateRulesUrl;
    const QString answer = HttpPostJson(
        m_seams.http, CheckInUrl(),
        CheckInBody(m_productName, Unit.LanguageName, m_userName, m_adapterFingerprint));
    if (!answer.isEmpty()) {
        const CheckInAnswer read = ReadCheckInAnswer(answer);
        for (const ServerMessage& message : read.messages)
            m_seams.messageBoxes.show(this, message.caption, message.text, message.icon, {MessageButton::Ok});
        updateRulesUrl = read.updateRulesUrl;
        if (!updateRulesUrl.isEmpty()) {
            const QString published = HttpGetText(m_seams.http, MajorVersionUrl(updateRulesUrl));
            if (!published.isEmpty())
                serverVersion = published;
        }
    }
    Unit.ServerMajorVersion = WithoutCrLf(serverVersion);
    ShowPackageVersion();
    if (!updateRulesUrl.isEmpty())
        RunVersionCheck(updateRulesUrl);
}

void TMainFrm::ShowPackageVersion()
{
    const PackageVersions versions = ReadPackageVersions(FolderWithDelimiter(m_executablePath));
    Unit.LocalMinorVersion = versions.minor;
    Unit.LocalMajorVersion = versions.major;
    auto* badge = m_ui.Label_BotVersionBadge;
    badge->setText(u'v' + Unit.LocalMinorVersion);
    // The badge keeps the size it was given at start, unless the version would be cut:
    // then it grows to the left, as far as the text needs.
    const int neededWidth = BadgeSize(badge).width();
    if (neededWidth > badge->width())
        DockLayoutOf(badge->parentWidget())->resizePlaced(badge, {neededWidth, badge->height()},
                                                          Qt::RightEdge | Qt::TopEdge);
}

int TMainFrm::ShowNotice(const NoticeTexts& texts)
{
    const QColor textColor = m_ui.Label_BotName->palette().color(QPalette::WindowText);
    return m_noticeFrm->ShowNotice(texts, {font(), Unit.IsPersian, SettingColor(SettingRow::WelcomePageRightPanelBackgroundColor), textColor});
}
