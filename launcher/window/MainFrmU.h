#pragma once

#include "launcher/MainFrmUnitState.h"
#include "launcher/SettingsDefaults.h"
#include "launcher/window/MainFrmWidgets.h"
#include "launcher/window/PictureCache.h"
#include "platform/FontTable.h"
#include "platform/Localizer.h"
#include "platform/Seams.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QAbstractButton;
class PdfViewer;
class QLabel;
class TMajorUpdateNoticeFrm;
class UpdateWizard;
class WebUpdate;
class WorkbookPage;
struct NoticeTexts;

// The file version of an executable as " major.minor.release.build" (with the leading
// blank), or empty when the file holds no version record.
QString GetFileVersionString(const QString& fileName);

// The launcher's main window. Its creation configures the whole window from the
// package beside `executablePath`; an error in any step ends the configuration there,
// is shown in an error box, and the window opens with what was done. The lifecycle is
// in MainFrmU.cpp; each group of handlers below is in MainFrm<Group>.cpp beside it.
class TMainFrm : public QWidget, public LocalizerListener {
    Q_OBJECT

public:
    TMainFrm(const Seams& seams, const QString& executablePath, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // Shows the launcher's texts in the applied translation.
    void TranslationChanged() override;

    // The value of appearance setting `row`, read from the settings table at this moment.
    QString Setting(SettingRow row) const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormDestroy();

    // Language (launcher/window/MainFrmLanguage.cpp).
    void ReadLanguageSettings();
    void ActivateTranslations();
    void SelectLanguageAndFont();
    void ApplyTranslation();
    void ReleaseLanguage();

    // Stored state (launcher/window/MainFrmStoredState.cpp).
    void RestoreStoredProperties();
    void ComposePackageRegistryKey();
    void RestoreWindowPlacement();
    void StoreWindowPlacement();
    void PlaceFrame(const QRect& frame);

    // Bot list (launcher/window/MainFrmBotList.cpp).
    void CreateBotRows();
    void FillBotRow(int index);
    void Panel_Btn_Bot1MouseEnter(QWidget* sender);
    void Panel_Btn_Bot1MouseLeave(QWidget* sender);
    void ScrollBox_BotsMouseWheelDown(QWidget* sender);
    void ScrollBox_BotsMouseWheelUp(QWidget* sender);

    // Content page (launcher/window/MainFrmContentPage.cpp).
    void WireContentPage();
    void SetContentTitle(const QString& title);
    void CollapseUsageHint();
    void ShowUsageHint();
    void HideContentSlots();
    void FillContentSlot(int slot, const QString& caption, const QString& target, SettingRow picture);
    void DimUnselectedEntries();
    void Panel_Btn_Bot1Click(QWidget* sender);
    void Label_BotContent1Click(QWidget* sender);
    void BitBtn_BotHelpClick(QWidget* sender);
    void HTMLabel_UsageClick(QWidget* sender);

    // Tutorials (launcher/window/MainFrmTutorials.cpp).
    void WireTutorialsEntry();
    bool TutorialsShown() const;
    void Panel_Btn_TutoialClick(QWidget* sender);
    void Panel_Btn_TutoialMouseEnter(QWidget* sender);
    void Panel_Btn_TutoialMouseLeave(QWidget* sender);
    void Image_BotContentTopClick(QWidget* sender);
    void Image_BotContentTopMouseEnter(QWidget* sender);
    void Image_BotContentTopMouseLeave(QWidget* sender);

    // Document pages (launcher/window/MainFrmDocumentPages.cpp).
    int ActivePageIndex() const;
    void ShowPage(int index);
    void WireDocumentPages();
    // The pages' viewers, made with their modules the first time a document is shown.
    PdfViewer& PdfPage();
    WorkbookPage& SpreadsheetPage();
    void HandOverVideo(const QString& path);
    void HandOverPdf(const QString& path);
    void HandOverSpreadsheet(const QString& path);
    void PageControl_MainChange(QWidget* sender);
    bool MayLeaveSpreadsheet();
    // Saves the page's workbook over its file, unless the file changed since the page
    // loaded or saved it (the spreadsheet window saved it, say) and the user keeps it;
    // whether it was saved.
    bool SaveSpreadsheetPage();
    void ToolButton_BackExcelClick(QWidget* sender);
    void ToolButton_SaveExcelClick(QWidget* sender);
    void dxSpreadSheet_ExcelEdited(QWidget* sender);
    void Label_ExcelFormDblClick(QWidget* sender);
    void ToolButton_BackPDFClick(QWidget* sender);
    void ToolButton_OpenAsPDFClick(QWidget* sender);
    void ToolButton_BackVideoClick(QWidget* sender);
    void ToolButton_OpenAsVideoClick(QWidget* sender);

    // Side-bar footer (launcher/window/MainFrmAppearance.cpp).
    void WireSideBarHandlers();
    void SpeedButton_ShopClick(QWidget* sender);

    // First activation: news, check-in, package version (launcher/window/MainFrmOnline.cpp).
    void GatherIdentityAndNews();
    void RunNewsStage();
    void AnnounceNews(const QString& reply);
    void Label_ReadMoreClick(QWidget* sender);
    void RunCheckInStage();
    void ShowPackageVersion();
    // Prepares the notice dialog with the window's look and shows it; Accepted when the
    // user pressed its button.
    int ShowNotice(const NoticeTexts& texts);

    // Version check and updates (launcher/window/MainFrmUpdates.cpp).
    void SetUpWebUpdate();
    void RunVersionCheck(const QString& updateRulesUrl);
    void ShowMajorUpdateNotice();
    void OfferUpdate(const QString& updateRulesUrl);
    bool AskForUpdate();
    void RunUpdateWizard();
    void SpeedButton_UpdateClick(QWidget* sender);
    void UiWebUpdateStatus(QObject* sender, const QString& text, int status, int error);
    void UiWebUpdateSuccess(QObject* sender);

    // Appearance (launcher/window/MainFrmAppearance.cpp).
    void FillSettingsTable(const QList<SettingsRow>& rows);
    void LoadAppearanceSettings();
    QColor SettingColor(SettingRow row) const;
    void LoadPictureSetting(QLabel* image, SettingRow row);
    QPixmap BitmapSetting(SettingRow row) const;
    void ApplyAppearanceSettings();
    void LoadButtonImageList();
    void FitWelcomePicture();
    void SizeBadges();
    // A badge's size for its text: 7 pixels wider and, but for Persian, 5 pixels higher.
    static QSize BadgeSize(const QLabel* badge);
    void ShowPageArea(SettingRow color);
    void WirePageShownHandlers();
    void Page_WelcomeShow(QWidget* sender);
    void Page_BotzShow(QWidget* sender);
    void Page_ExcelzShow(QWidget* sender);
    void Page_PDFShow(QWidget* sender);
    void Page_VideozShow(QWidget* sender);
    void Page_SettingsShow(QWidget* sender);

    // A control the design numbers (a bot row's, a content slot's), by its design name;
    // null when there is none. The others are in m_ui.
    template <typename Widget>
    Widget* control(const QString& name) const
    {
        return findChild<Widget*>(name);
    }

    // The handlers a control's events go to; each takes the control that raised the event.
    using Handler = void (TMainFrm::*)(QWidget* sender);
    struct EventHandlers {
        Handler enter = nullptr;
        Handler leave = nullptr;
        Handler click = nullptr;
        Handler doubleClick = nullptr;
        Handler show = nullptr;
        Handler wheelDown = nullptr; // one call per wheel step; the wheel then scrolls nothing else
        Handler wheelUp = nullptr;
    };
    void WireEvents(QWidget* control, const EventHandlers& handlers);
    // Sends the clicks of `button` to `handler`.
    void WireButton(QAbstractButton* button, Handler handler);

    // Runs a handler inside the application's error report.
    void Guarded(const std::function<void()>& handler);

    Seams m_seams;
    QString m_executablePath;
    // The controls the window's code uses, found once the builder has made them.
    MainFrmWidgets m_ui;
    // cxLocalizer_Main: translates the launcher's texts from "Translations.ini".
    Localizer m_localizer;
    FontTable m_fontTable;
    // Where this user's state of this installation lives in the registry store.
    QString m_packageRegistryKey;
    // The stored frame, placed once more when the window is first shown.
    QRect m_restoredFrame;
    // The notice dialog, hidden until a notice is shown.
    TMajorUpdateNoticeFrm* m_noticeFrm = nullptr;
    // UiWebUpdate and UiWebUpdateWizard: the update component and its wizard, hidden
    // until an update is run.
    std::unique_ptr<WebUpdate> m_webUpdate;
    UpdateWizard* m_updateWizard = nullptr;
    // An update offer or the update button's work is under way.
    bool m_updateRunning = false;
    // The first activation's values: the product name sent to the site and the client's
    // identity.
    QString m_productName;
    QString m_userName;
    QString m_adapterFingerprint;
    bool m_firstActivationRunning = false;
    // The package's pictures as the window shows them.
    PictureCache m_packagePictures;
    // ImageList_ButtonZ: the document pages' tool-button pictures.
    QList<QImage> m_buttonImages;
    QHash<QObject*, EventHandlers> m_eventHandlers;
    // The document pages' viewers; null until first used.
    PdfViewer* m_pdfViewer = nullptr;
    std::unique_ptr<WorkbookPage> m_workbookPage;
    // The spreadsheet page's file as the page last loaded or saved it: when it was
    // modified, and its size.
    std::pair<QDateTime, qint64> m_spreadsheetFileStamp;
};
