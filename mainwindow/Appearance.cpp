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
QString TMainFrm::Setting(int row) const
{
    const auto* table = control<QTableWidget>("ValueListEditor_Settings");
    QList<SettingsRow> rows;
    for (int index = 0; index < table->rowCount() && index <= row; ++index)
        rows.append({table->item(index, 0)->text(), table->item(index, 1)->text()});
    return SettingAt(rows, row);
}

QColor TMainFrm::SettingColor(int row) const
{
    return ToQColor(ColorFromHex(Setting(row)));
}

void TMainFrm::LoadPictureSetting(const QString& imageName, int row)
{
    control<QLabel>(imageName)->setPixmap(PackagePictures.picture(FilesFolder + Setting(row), LoadPicture));
}

void TMainFrm::ApplyAppearanceSettings()
{
    for (auto [image, row] : {std::pair{"Image_BotLogo", 14}, {"Image_HowToUse", 10}, {"Image_SB", 1},
                              {"Image_Welcome", 2}, {"Image_Arrow_Yellow", 8}, {"Image_BotsTitle", 16},
                              {"Image_BotBanner", 19}})
        LoadPictureSetting(image, row);
    FitWelcomePicture();

    for (const char* badge : {"Label_BotNameBadge", "Label_BotVersionBadge"}) {
        SetTextColor(control<QWidget>(badge), SettingColor(3));
        SetOwnColor(control<QWidget>(badge), SettingColor(4));
    }
    for (auto [label, row] : {std::pair{"Label_BotName", 5}, {"Label_W_BotNameBadge", 5}, {"Label_W_BotName", 6},
                              {"Label_W_BotBrand", 5}, {"Label_HowToUse", 6}, {"Label_BotsTitle", 5},
                              {"Label_ReadMore", 5}})
        SetTextColor(control<QWidget>(label), SettingColor(row));
    auto* readMore = control<QLabel>("Label_ReadMore");
    QFont underlined = readMore->font();
    underlined.setUnderline(true);
    readMore->setFont(underlined);

    SetOwnColor(control<QWidget>("Panel_SideBar"), SettingColor(20));

    for (const char* name : {"Label_BotContentTitle", "HTMLabel_Usage", "Label_BotContentSeperator",
                             "Label_ExcelName", "ToolBar_SaveExcel", "ToolBar_BackExcel", "Label_PDFName",
                             "ToolBar_BackPDF", "ToolBar_OpenAsPDF", "Label_VideoName", "ToolBar_BackVideo",
                             "ToolBar_OpenAsVideo"})
        SetTextColor(control<QWidget>(name), SettingColor(7));

    control<QToolButton>("SpeedButton_Update")->setIcon(QPixmap::fromImage(LoadBitmap(FilesFolder + Setting(35))));
    LoadPictureSetting("Image_News", 36);
    control<QToolButton>("SpeedButton_Shop")->setIcon(QPixmap::fromImage(LoadBitmap(FilesFolder + Setting(39))));

    auto* bannerTop = control<QWidget>("Image_BotContentTop");
    DockLayoutOf(bannerTop->parentWidget())->setExtent(bannerTop, 240);

    LoadButtonImageList();
}

void TMainFrm::LoadButtonImageList()
{
    // Entry 0 is the list's own picture, which no button uses.
    m_buttonImages = {QImage()};
    for (int row = 27; row <= 30; ++row)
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

void TMainFrm::ShowPageArea(int colorRow)
{
    SetOwnColor(control<QWidget>("Panel_Main"), SettingColor(colorRow));
}

void TMainFrm::Page_WelcomeShow(QWidget*)
{
    LoadPictureSetting("Image_Welcome", 2);
    FitWelcomePicture();
    ShowPageArea(21);
}

void TMainFrm::Page_BotzShow(QWidget*)
{
    LoadPictureSetting("Image_Botz", 12);
    ShowPageArea(22);
}

void TMainFrm::Page_ExcelzShow(QWidget*) { ShowPageArea(22); }
void TMainFrm::Page_PDFShow(QWidget*) { ShowPageArea(22); }
void TMainFrm::Page_VideozShow(QWidget*) { ShowPageArea(22); }
void TMainFrm::Page_SettingsShow(QWidget*) { ShowPageArea(22); }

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
