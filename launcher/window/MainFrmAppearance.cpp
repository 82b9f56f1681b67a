// The main window's appearance: the settings table on the settings page, the colours
// and pictures applied at start, and the page-shown handlers.
#include "launcher/window/MainFrmU.h"

#include "launcher/package/AppearanceSettings.h"
#include "launcher/window/DockLayout.h"
#include "launcher/window/HtmlLabel.h"
#include "launcher/window/MainFrmBuilder.h"
#include "launcher/window/PictureCache.h"
#include "launcher/window/WidgetColors.h"

#include <QEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

void TMainFrm::FillSettingsTable(const QList<SettingsRow>& rows)
{
    auto* table = m_ui.ValueListEditor_Settings;
    // setRowCount drops rows beyond the new count, so an empty list leaves an empty table.
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        auto* key = new QTableWidgetItem(rows[row].key);
        // Key cells are enabled only, so they cannot be selected or edited. Value cells keep
        // QTableWidgetItem's default flags and stay editable.
        key->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 0, key);
        table->setItem(row, 1, new QTableWidgetItem(rows[row].value));
    }
}

void TMainFrm::LoadAppearanceSettings()
{
    // Settings are read back from the table, not from the file, so a value edited in the table
    // applies at the next read.
    FillSettingsTable(ReadSettingsFile(Unit.FilesFolder + "Custom-Settings.ini"));
}

// Only the rows up to `row` are read: the window asks for settings at every hover.
QString TMainFrm::Setting(SettingRow row) const
{
    const auto* table = m_ui.ValueListEditor_Settings;
    QList<SettingsRow> rows;
    // The row enum's value serves as the table index, so the table's row order must match
    // SettingRow's. Both cells of every row read are expected to exist, as FillSettingsTable sets
    // them.
    for (int index = 0; index < table->rowCount() && index <= int(row); ++index)
        rows.append({table->item(index, 0)->text(), table->item(index, 1)->text()});
    return SettingAt(rows, int(row));
}

QColor TMainFrm::SettingColor(SettingRow row) const
{
    // The setting's hex text goes through ColorFromHex and then ToQColor.
    return ToQColor(ColorFromHex(Setting(row)));
}

void TMainFrm::LoadPictureSetting(QLabel* image, SettingRow row)
{
    // The full path is the files folder plus the setting's text, handed to m_packagePictures
    // together with LoadPicture.
    image->setPixmap(m_packagePictures.picture(Unit.FilesFolder + Setting(row), LoadPicture));
}

QPixmap TMainFrm::BitmapSetting(SettingRow row) const
{
    // Bitmaps are loaded again at each call rather than through m_packagePictures.
    return QPixmap::fromImage(LoadBitmap(Unit.FilesFolder + Setting(row)));
}

void TMainFrm::ApplyAppearanceSettings()
{
    for (auto [image, row] : {std::pair{m_ui.Image_BotLogo, SettingRow::ProductLogoPng},
                              {m_ui.Image_HowToUse, SettingRow::HowToUsePng},
                              {m_ui.Image_SB, SettingRow::LeftPanelBackgroundPng},
                              {m_ui.Image_Welcome, SettingRow::WelcomePageBackgroundPng},
                              {m_ui.Image_Arrow_Yellow, SettingRow::ArrowNormalPng},
                              {m_ui.Image_BotsTitle, SettingRow::ContentTitlePng},
                              {m_ui.Image_BotBanner, SettingRow::WelcomePageProductBannerPng}})
        LoadPictureSetting(image, row);
    // This must follow the loop, because the welcome picture's docked height is taken from the
    // pixmap just loaded.
    FitWelcomePicture();

    // Both badges share one font colour and one background colour.
    for (QWidget* badge : {m_ui.Label_BotNameBadge, m_ui.Label_BotVersionBadge}) {
        SetTextColor(badge, SettingColor(SettingRow::TopBadgeFontColor));
        SetOwnColor(badge, SettingColor(SettingRow::TopBadgeBackgroundColor));
    }
    for (auto [label, row] : {std::pair<QWidget*, SettingRow>{m_ui.Label_BotName, SettingRow::ProductNameFontColor},
                              {m_ui.Label_W_BotNameBadge, SettingRow::ProductNameFontColor},
                              {m_ui.Label_W_BotName, SettingRow::TutorialsBotsFontColor},
                              {m_ui.Label_W_BotBrand, SettingRow::ProductNameFontColor},
                              {m_ui.Label_HowToUse, SettingRow::TutorialsBotsFontColor},
                              {m_ui.Label_BotsTitle, SettingRow::ProductNameFontColor},
                              {m_ui.Label_ReadMore, SettingRow::ProductNameFontColor}})
        SetTextColor(label, SettingColor(row));
    // Only the underline is added; the label's font is otherwise kept.
    QFont underlined = m_ui.Label_ReadMore->font();
    underlined.setUnderline(true);
    m_ui.Label_ReadMore->setFont(underlined);

    SetOwnColor(m_ui.Panel_SideBar, SettingColor(SettingRow::LeftPanelBackgroundColor));

    // The content-page controls, toolbar buttons included, take the selected font colour.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui.Label_BotContentTitle, m_ui.HTMLabel_Usage, m_ui.Label_BotContentSeperator, m_ui.Label_ExcelName,
             m_ui.ToolBar_SaveExcel, m_ui.ToolBar_BackExcel, m_ui.Label_PDFName, m_ui.ToolBar_BackPDF,
             m_ui.ToolBar_OpenAsPDF, m_ui.Label_VideoName, m_ui.ToolBar_BackVideo, m_ui.ToolBar_OpenAsVideo})
        SetTextColor(control, SettingColor(SettingRow::SelectedTutorialsBotsFontColor));

    // The update and shop icons come from BitmapSetting, while the news image goes through the
    // picture cache.
    m_ui.SpeedButton_Update->setIcon(BitmapSetting(SettingRow::UpdateButtonBmp));
    LoadPictureSetting(m_ui.Image_News, SettingRow::NewsNoNewsPng);
    m_ui.SpeedButton_Shop->setIcon(BitmapSetting(SettingRow::ShopButtonBmp));

    auto* bannerTop = m_ui.Image_BotContentTop;
    // The content banner's docked height is fixed here, whatever the size of its picture.
    DockLayoutOf(bannerTop->parentWidget())->setExtent(bannerTop, 240);

    LoadButtonImageList();
}

void TMainFrm::LoadButtonImageList()
{
    // Entry 0 is the list's own picture, which no button uses.
    m_buttonImages = {QImage()};
    // Each row's file may add several images. Their positions, in kButtonImageRows order after the
    // padding entry, are what the buttons' imageIndex values refer to.
    for (SettingRow row : kButtonImageRows)
        m_buttonImages += LoadButtonImages(Unit.FilesFolder + Setting(row));
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const int index = button->property("imageIndex").toInt();
        // A button without the property reads 0, like any index past the list, and keeps its icon
        // unchanged.
        if (index > 0 && index < m_buttonImages.size()) {
            button->setIcon(QPixmap::fromImage(m_buttonImages[index]));
            button->setIconSize({24, 24});
        }
    }
}

// The welcome picture is docked to the bottom with the height of its picture.
void TMainFrm::FitWelcomePicture()
{
    auto* picture = m_ui.Image_Welcome;
    // A label without a pixmap gets extent 0 and takes no height.
    DockLayoutOf(picture->parentWidget())->setExtent(picture, picture->pixmap().height());
}

void TMainFrm::ShowPageArea(SettingRow color)
{
    SetOwnColor(m_ui.Panel_Main, SettingColor(color));
}

void TMainFrm::Page_WelcomeShow(QWidget*)
{
    // The welcome picture is reloaded and refitted each time the page is shown.
    LoadPictureSetting(m_ui.Image_Welcome, SettingRow::WelcomePageBackgroundPng);
    FitWelcomePicture();
    ShowPageArea(SettingRow::WelcomePageRightPanelBackgroundColor);
}

void TMainFrm::Page_BotzShow(QWidget*)
{
    LoadPictureSetting(m_ui.Image_Botz, SettingRow::RightPanelContentPng);
    ShowPageArea(SettingRow::RightPanelBackgroundColor);
}

void TMainFrm::Page_ExcelzShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }
void TMainFrm::Page_PDFShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }
void TMainFrm::Page_VideozShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }
void TMainFrm::Page_SettingsShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }

void TMainFrm::WirePageShownHandlers()
{
    // Each page's show event is connected to its own handler through WireEvents.
    for (auto [page, handler] : {std::pair{m_ui.Page_Welcome, &TMainFrm::Page_WelcomeShow},
                                 {m_ui.Page_Videoz, &TMainFrm::Page_VideozShow},
                                 {m_ui.Page_Excelz, &TMainFrm::Page_ExcelzShow},
                                 {m_ui.Page_Botz, &TMainFrm::Page_BotzShow},
                                 {m_ui.Page_Settings, &TMainFrm::Page_SettingsShow},
                                 {m_ui.Page_PDF, &TMainFrm::Page_PDFShow}})
        WireEvents(page, {.show = handler});
}

// The footer's links: their addresses are kept in their "Hint", which the package's
// stored properties may replace.
void TMainFrm::WireSideBarHandlers()
{
    // SpeedButton_ShopClick reads the Hint at click time, so a replaced address is the one opened.
    const QString siteRoot = QString::fromLatin1(kSiteRoot);
    m_ui.SpeedButton_Shop->setProperty("Hint", siteRoot + "/buy");
    m_ui.Label_ReadMore->setProperty("Hint", siteRoot);
    WireButton(m_ui.SpeedButton_Shop, &TMainFrm::SpeedButton_ShopClick);
    WireButton(m_ui.SpeedButton_Update, &TMainFrm::SpeedButton_UpdateClick);
    WireEvents(m_ui.Label_ReadMore, {.click = &TMainFrm::Label_ReadMoreClick});
}

void TMainFrm::SpeedButton_ShopClick(QWidget*)
{
    m_seams.shell.open(m_ui.SpeedButton_Shop->property("Hint").toString());
}

// The badges stop following their text: each keeps its size, 7 pixels wider and, but
// for Persian, 5 pixels higher.
void TMainFrm::SizeBadges()
{
    for (QLabel* badge : {m_ui.Label_BotNameBadge, m_ui.Label_BotVersionBadge}) {
        // The badges are free children; the default `keep` holds their left and top edges in
        // place.
        DockLayoutOf(badge->parentWidget())->resizePlaced(badge, BadgeSize(badge));
    }
}

QSize TMainFrm::BadgeSize(const QLabel* badge)
{
    // For example, a size hint of 60x18 gives 67x23, or 67x18 for Persian.
    return badge->sizeHint() + QSize(7, Unit.IsPersian ? 0 : 5);
}
