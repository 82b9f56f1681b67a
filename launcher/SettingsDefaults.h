#pragma once

#include <QList>
#include <QString>

// One row of the appearance settings: a descriptive key and its value.
struct SettingsRow {
    QString key;
    QString value;
};

// The rows of the appearance settings, named after their keys. A package's file is read
// by position, so each name stands for its key's number.
enum class SettingRow {
    MainWindowBackgroundColor = 0,
    LeftPanelBackgroundPng = 1,
    WelcomePageBackgroundPng = 2,
    TopBadgeFontColor = 3,
    TopBadgeBackgroundColor = 4,
    ProductNameFontColor = 5,
    TutorialsBotsFontColor = 6,
    SelectedTutorialsBotsFontColor = 7,
    ArrowNormalPng = 8,
    MoreInfoLinkPng = 9,
    HowToUsePng = 10,
    RightPanelContentColor = 11,
    RightPanelContentPng = 12,
    AboutPagePng = 13,
    ProductLogoPng = 14,
    ArrowSelected = 15,
    ContentTitlePng = 16,
    SelectedHowToUsePng = 17,
    TutorialsBotsBackgroundColor = 18,
    WelcomePageProductBannerPng = 19,
    LeftPanelBackgroundColor = 20,
    WelcomePageRightPanelBackgroundColor = 21,
    RightPanelBackgroundColor = 22,
    PdfFilesPng = 23,
    ExcelFilesPng = 24,
    VideoFilesPng = 25,
    ZbsFilesPng = 26,
    SaveButtonPng = 27,
    BackButtonPng = 28,
    OpenPdfFilesPng = 29,
    OpenVideoFilesPng = 30,
    TutorialVideoFramePng = 31,
    SelectedTutorialVideoFramePng = 32,
    ContentBannerPng = 33,
    UpdateWindowLeftImageBmp = 34,
    UpdateButtonBmp = 35,
    NewsNoNewsPng = 36,
    NewsNewNewsPng = 37,
    Reserved = 38,
    ShopButtonBmp = 39,
    ProductName = 40,
};

// The settings table's rows before a package's file is loaded.
const QList<SettingsRow>& DefaultSettingsRows();
inline const SettingsRow& DefaultSettingsRow(SettingRow row) { return DefaultSettingsRows()[qsizetype(row)]; }
