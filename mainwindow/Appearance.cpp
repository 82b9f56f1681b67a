// The main window's appearance: the settings table on the settings page, the colours
// and pictures applied at start, and the page-shown handlers.
#include "app/MainFrmU.h"

#include "mainwindow/MainFrmBuilder.h"
#include "mainwindow/PictureCache.h"
#include "mainwindow/WidgetColors.h"
#include "package/AppearanceSettings.h"
#include "platform/DockLayout.h"
#include "platform/TextFile.h"

#include <QEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

void TMainFrm::FillSettingsTable(const QList<SettingsRow>& rows)
{
    auto* table = control<QTableWidget>("ValueListEditor_Settings");
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        auto* key = new QTableWidgetItem(rows[row].key);
        key->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 0, key);
        table->setItem(row, 1, new QTableWidgetItem(rows[row].value));
    }
}

// A settings file holds some forty short rows. A larger one is no settings file: a file
// of line breaks alone would fill the settings table with millions of rows.
constexpr qint64 kMaxSettingsFileBytes = 64 << 10;

void TMainFrm::LoadAppearanceSettings()
{
    FillSettingsTable(ParseSettingsFile(ReadFileBytes(FilesFolder + "Custom-Settings.ini", kMaxSettingsFileBytes)));
}

// Only the rows up to `row` are read: the window asks for settings at every hover.
QString TMainFrm::Setting(SettingRow row) const
{
    const auto* table = control<QTableWidget>("ValueListEditor_Settings");
    QList<SettingsRow> rows;
    for (int index = 0; index < table->rowCount() && index <= int(row); ++index)
        rows.append({table->item(index, 0)->text(), table->item(index, 1)->text()});
    return SettingAt(rows, int(row));
}

QColor TMainFrm::SettingColor(SettingRow row) const
{
    return ToQColor(ColorFromHex(Setting(row)));
}

void TMainFrm::LoadPictureSetting(const QString& imageName, SettingRow row)
{
    control<QLabel>(imageName)->setPixmap(PackagePictures.picture(FilesFolder + Setting(row), LoadPicture));
}

void TMainFrm::ApplyAppearanceSettings()
{
    for (auto [image, row] : {std::pair{"Image_BotLogo", SettingRow::ProductLogoPng},
                              {"Image_HowToUse", SettingRow::HowToUsePng},
                              {"Image_SB", SettingRow::LeftPanelBackgroundPng},
                              {"Image_Welcome", SettingRow::WelcomePageBackgroundPng},
                              {"Image_Arrow_Yellow", SettingRow::ArrowNormalPng},
                              {"Image_BotsTitle", SettingRow::ContentTitlePng},
                              {"Image_BotBanner", SettingRow::WelcomePageProductBannerPng}})
        LoadPictureSetting(image, row);
    FitWelcomePicture();

    for (const char* badge : {"Label_BotNameBadge", "Label_BotVersionBadge"}) {
        SetTextColor(control<QWidget>(badge), SettingColor(SettingRow::TopBadgeFontColor));
        SetOwnColor(control<QWidget>(badge), SettingColor(SettingRow::TopBadgeBackgroundColor));
    }
    for (auto [label, row] : {std::pair{"Label_BotName", SettingRow::ProductNameFontColor},
                              {"Label_W_BotNameBadge", SettingRow::ProductNameFontColor},
                              {"Label_W_BotName", SettingRow::TutorialsBotsFontColor},
                              {"Label_W_BotBrand", SettingRow::ProductNameFontColor},
                              {"Label_HowToUse", SettingRow::TutorialsBotsFontColor},
                              {"Label_BotsTitle", SettingRow::ProductNameFontColor},
                              {"Label_ReadMore", SettingRow::ProductNameFontColor}})
        SetTextColor(control<QWidget>(label), SettingColor(row));
    auto* readMore = control<QLabel>("Label_ReadMore");
    QFont underlined = readMore->font();
    underlined.setUnderline(true);
    readMore->setFont(underlined);

    SetOwnColor(control<QWidget>("Panel_SideBar"), SettingColor(SettingRow::LeftPanelBackgroundColor));

    for (const char* name : {"Label_BotContentTitle", "HTMLabel_Usage", "Label_BotContentSeperator",
                             "Label_ExcelName", "ToolBar_SaveExcel", "ToolBar_BackExcel", "Label_PDFName",
                             "ToolBar_BackPDF", "ToolBar_OpenAsPDF", "Label_VideoName", "ToolBar_BackVideo",
                             "ToolBar_OpenAsVideo"})
        SetTextColor(control<QWidget>(name), SettingColor(SettingRow::SelectedTutorialsBotsFontColor));

    const auto bitmap = [&](SettingRow row) { return QPixmap::fromImage(LoadBitmap(FilesFolder + Setting(row))); };
    control<QToolButton>("SpeedButton_Update")->setIcon(bitmap(SettingRow::UpdateButtonBmp));
    LoadPictureSetting("Image_News", SettingRow::NewsNoNewsPng);
    control<QToolButton>("SpeedButton_Shop")->setIcon(bitmap(SettingRow::ShopButtonBmp));

    auto* bannerTop = control<QWidget>("Image_BotContentTop");
    DockLayoutOf(bannerTop->parentWidget())->setExtent(bannerTop, 240);

    LoadButtonImageList();
}

void TMainFrm::LoadButtonImageList()
{
    // Entry 0 is the list's own picture, which no button uses.
    m_buttonImages = {QImage()};
    for (SettingRow row : {SettingRow::SaveButtonPng, SettingRow::BackButtonPng, SettingRow::OpenPdfFilesPng,
                           SettingRow::OpenVideoFilesPng})
        m_buttonImages += LoadButtonImages(FilesFolder + Setting(row));
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const int index = button->property("imageIndex").toInt();
        if (index > 0 && index < m_buttonImages.size()) {
            button->setIcon(QPixmap::fromImage(m_buttonImages[index]));
            button->setIconSize({24, 24});
        }
    }
}

// The welcome picture is docked to the bottom with the height of its picture.
void TMainFrm::FitWelcomePicture()
{
    auto* picture = control<QLabel>("Image_Welcome");
    DockLayoutOf(picture->parentWidget())->setExtent(picture, picture->pixmap().height());
}

void TMainFrm::ShowPageArea(SettingRow color)
{
    SetOwnColor(control<QWidget>("Panel_Main"), SettingColor(color));
}

void TMainFrm::Page_WelcomeShow(QWidget*)
{
    LoadPictureSetting("Image_Welcome", SettingRow::WelcomePageBackgroundPng);
    FitWelcomePicture();
    ShowPageArea(SettingRow::WelcomePageRightPanelBackgroundColor);
}

void TMainFrm::Page_BotzShow(QWidget*)
{
    LoadPictureSetting("Image_Botz", SettingRow::RightPanelContentPng);
    ShowPageArea(SettingRow::RightPanelBackgroundColor);
}

void TMainFrm::Page_ExcelzShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }
void TMainFrm::Page_PDFShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }
void TMainFrm::Page_VideozShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }
void TMainFrm::Page_SettingsShow(QWidget*) { ShowPageArea(SettingRow::RightPanelBackgroundColor); }

void TMainFrm::WirePageShownHandlers()
{
    for (auto [page, handler] : {std::pair{"Page_Welcome", &TMainFrm::Page_WelcomeShow},
                                 {"Page_Videoz", &TMainFrm::Page_VideozShow},
                                 {"Page_Excelz", &TMainFrm::Page_ExcelzShow},
                                 {"Page_Botz", &TMainFrm::Page_BotzShow},
                                 {"Page_Settings", &TMainFrm::Page_SettingsShow},
                                 {"Page_PDF", &TMainFrm::Page_PDFShow}})
        WireEvents(control<QWidget>(page), {.show = handler});
}

// The footer's links: their addresses are kept in their "Hint", which the package's
// stored properties may replace.
void TMainFrm::WireSideBarHandlers()
{
    const QString siteRoot = QString::fromLatin1(kSiteRoot);
    control<QWidget>("SpeedButton_Shop")->setProperty("Hint", siteRoot + "/buy");
    control<QWidget>("Label_ReadMore")->setProperty("Hint", siteRoot);
    WireButton("SpeedButton_Shop", &TMainFrm::SpeedButton_ShopClick);
    WireEvents(control<QWidget>("Label_ReadMore"), {.click = &TMainFrm::Label_ReadMoreClick});
}

void TMainFrm::SpeedButton_ShopClick(QWidget*)
{
    m_seams.shell.open(control<QWidget>("SpeedButton_Shop")->property("Hint").toString());
}

// The badges stop following their text: each keeps its size, 7 pixels wider and, but
// for Persian, 5 pixels higher.
void TMainFrm::SizeBadges()
{
    for (const char* name : {"Label_BotNameBadge", "Label_BotVersionBadge"}) {
        auto* badge = control<QLabel>(name);
        DockLayoutOf(badge->parentWidget())->resizePlaced(badge, BadgeSize(badge));
    }
}

QSize TMainFrm::BadgeSize(const QLabel* badge)
{
    return badge->sizeHint() + QSize(7, IsPersian ? 0 : 5);
}
