/*
 * Writes the support folder that the launcher reads for a package's look and wording: an
 * appearance settings file with the pictures it names, a language settings file, a translations
 * file and two font files. Picture rows carry a drawing function, so a row's line and its image
 * are written in the same pass and their file names cannot drift apart. Colours go through
 * Palette::Hex, so the settings and the pictures come from one source. WriteSupportFiles calls the
 * writers in turn; any failed write or copy throws and stops the rest.
 */
#include "SupportFiles.h"

#include "Files.h"
#include "Palette.h"
#include "Pictures.h"

#include <QDir>

#include <iterator>

namespace {

using Palette::Hex;

// One line of the appearance settings; a row with a draw function also produces the picture file
// its value names.
struct SettingRow {
    QString key;
    QString value;
    // The captureless lambdas in the table convert to this plain function pointer; null marks a
    // plain value such as a colour or a name.
    QImage (*draw)() = nullptr; // draws the picture file that `value` names
};

// The launcher reads the appearance settings by line position only; the keys carry
// the row number so that whoever edits the file keeps the positions.
void WriteAppearanceSettings(const QString& folder)
{
    // The array order is the order of the lines in the file. Row 33 reuses row 31's picture, and
    // rows 13 and 38 have empty values, so they write key= with nothing after it and draw nothing.
    const SettingRow rows[] = {
        {"0.Main-Window-Background-Color", Hex(Palette::Cream)},
        {"1.Left-Panel-Background-PNG", "left-panel.png", DrawSideBarFooter},
        {"2.Welcome-Page-Background-PNG", "right-panel-welcome.png", DrawWelcomeBackground},
        {"3.Top-Badge-Font-Color", Hex(Palette::White)},
        {"4.Top-Badge-Background-Color", Hex(Palette::Plum)},
        {"5.Product-Name-Font-Color", Hex(Palette::White)},
        {"6.Tutorials-Bots-Font-Color", Hex(Palette::Gold)},
        {"7.Selected-Tutorials-Bots-Font-Color", Hex(Palette::Plum)},
        {"8.Arrow-Normal-PNG", "arrow-normal.png", [] { return DrawArrow(Palette::Gold); }},
        {"9.More-Info-Link-PNG", "external-link.png", DrawExternalLink},
        {"10.How-To-Use-PNG", "how-to-use.png", [] { return DrawHowToUse(Palette::Gold); }},
        {"11.Right-Panel-Content-Color", Hex(Palette::Rose)},
        {"12.Right-Panel-Content-PNG", "right-panel.png", DrawContentBackground},
        {"13.About-Page-PNG", ""},
        {"14.Product-Logo-PNG", "bot-logo.png", DrawLogo},
        {"15.Arrow-Selected", "arrow-highlight.png", [] { return DrawArrow(Palette::Plum); }},
        {"16.Content-Title-PNG", "content-title.png", DrawListTitle},
        {"17.Selected-How-To-Use-PNG", "how-to-use-highlight.png", [] { return DrawHowToUse(Palette::Plum); }},
        {"18.Tutorials-Bots-Background-Color", Hex(Palette::White)},
        {"19.Welcome-Page-Product-Banner-PNG", "bot-banner.png", DrawBanner},
        {"20.Left-Panel-Background-Color", Hex(Palette::Crimson)},
        {"21.Welcome-Page-Right-Panel-Background-Color", Hex(Palette::Rose)},
        {"22.Right-Panel-Background-Color", Hex(Palette::Blush)},
        {"23.PDF-Files-PNG", "pdf-file.png", [] { return DrawFileKind(QColor(0xd3, 0x2f, 0x2f), "PDF"); }},
        {"24.Excel-Files-PNG", "excel-file.png", [] { return DrawFileKind(QColor(0x1e, 0x7b, 0x45), "XLS"); }},
        {"25.Video-Files-PNG", "avi-file.png", [] { return DrawFileKind(QColor(0x15, 0x65, 0xc0), "MP4"); }},
        {"26.Zbs-Files-PNG", "zbs-file.png", [] { return DrawFileKind(Palette::Plum, "ZBS"); }},
        {"27.Save-Button-PNG", "save.png", [] { return DrawToolButton(Palette::Plum, ToolGlyph::Save); }},
        {"28.Back-Button-PNG", "back.png", [] { return DrawToolButton(Palette::Plum, ToolGlyph::Back); }},
        {"29.Open-PDF-Files-PNG", "open-pdf.png", [] { return DrawToolButton(QColor(0xd3, 0x2f, 0x2f), ToolGlyph::Open); }},
        {"30.Open-Video-Files-PNG", "open-avi.png", [] { return DrawToolButton(QColor(0x15, 0x65, 0xc0), ToolGlyph::Open); }},
        {"31.Tutorial-Video-Frame-PNG", "tutorial-frame.png", [] { return DrawVideoFrame(false); }},
        {"32.Selected-Tutorial-Video-Frame-PNG", "tutorial-frame-highlight.png", [] { return DrawVideoFrame(true); }},
        {"33.Content-Banner-PNG", "tutorial-frame.png"}, // drawn for row 31
        {"34.Update-Window-Left-Image-BMP", "update-wizard.bmp", DrawUpdateWizardSide},
        {"35.Update-Button-BMP", "update-btn.bmp", DrawUpdateButton},
        {"36.News-No-News-PNG", "no-news.png", [] { return DrawNews(false); }},
        {"37.News-New-News-PNG", "news-plus-one.png", [] { return DrawNews(true); }},
        {"38.Reserved", ""},
        {"39.Shop-Button-BMP", "shop.bmp", DrawShopButton},
        {"40.Product-Name", "zunvy_demo"},
    };
    // Catches an added or dropped row at compile time; it does not check that the numbers in the
    // keys run in order.
    static_assert(std::size(rows) == 41, "the launcher reads 41 appearance rows");

    QStringList lines;
    for (const SettingRow& row : rows) {
        // Key and value are joined by =. For a colour row this gives, for example,
        // 0.Main-Window-Background-Color=fffbf0, since Hex drops the # from QColor::name.
        lines << row.key + "=" + row.value;
        // Each picture is saved under its value's file name in the same folder, and SaveImage
        // picks PNG or BMP from that name's extension.
        if (row.draw)
            SaveImage(row.draw(), QDir(folder).filePath(row.value));
    }
    // Written after every picture has been saved, with CR LF line ends and no byte-order mark.
    WriteTextLines(QDir(folder).filePath("Custom-Settings.ini"), lines);
}

// One text id with its English and Persian wording; both sections use the same ids.
struct Translation {
    QString id;
    QString english;
    QString persian;
};

// The launcher's texts as this package words them, in its two languages. A value is
// written in double quotes; the launcher drops the first and the last character.
void WriteTranslations(const QString& folder)
{
    // Sixty-two em dashes are appended to the list title.
    const QString dashes(62, QChar(0x2014)); // the title runs on into a cut-off rule
    const Translation texts[] = {
        {"BotName", "Zunvy Demo", "زانوی دمو"},
        {"BotNameBadge", "Demo Edition", "نسخه نمایشی"},
        {"Bots", "Package Content " + dashes, "محتوای بسته " + dashes},
        {"ContentOf", "Content of", "محتوای"},
        {"HowToUse", "How to Use", "راهنمای استفاده"},
        {"ReadMore", "Important news to check...", "اخبار مهم برای بررسی..."},
        {"ZunvyBotSeries", "From Zunvy Bot Series", "از مجموعه ربات‌های زانوی"},
        {"CheckUpdate", "Check for Update...", "بررسی به‌روزرسانی..."},
        {"BotsUsage",
         R"(<P align="left">To read the guide and <A href=\"#\">important tips before running this bot</A> click on the button below</P>)",
         R"(<P align="right">برای خواندن راهنما و <A href=\"#\">نکات مهم پیش از اجرای این ربات</A> روی دکمه زیر کلیک کنید</P>)"},
        {"BotsUsageBtn", "Help and important tips before run", "راهنما و نکات مهم پیش از اجرا"},
        {"MajorUpdateNoticeTitle", "Major Update Notice", "اطلاعیه به‌روزرسانی اصلی"},
        {"MajorUpdateTitle", "Major Update Released", "به‌روزرسانی اصلی منتشر شد"},
        {"MajorUpdateNotice",
         "<P>A major update has been released for the current package, which cannot be downloaded "
         "automatically. Please refer to your user panel through the following button and download it "
         "from there...</P>",
         "<P>یک به‌روزرسانی اصلی برای این بسته منتشر شده است که به‌صورت خودکار دریافت نمی‌شود. لطفاً از "
         "طریق دکمه زیر به پنل کاربری خود بروید و آن را از آنجا دریافت کنید...</P>"},
        {"MajorUpdateGetButton", "Get the Update...", "دریافت به‌روزرسانی..."},
        {"NewsNoticeTitle", "Important News Notice", "اطلاعیه اخبار مهم"},
        {"NewsCheckButton", "Read the News...", "خواندن اخبار..."},
        {"UpdateConfirmation", "An update available. Do you want to get it?",
         "به‌روزرسانی موجود است. آیا می‌خواهید آن را دریافت کنید؟"},
        {"NoNewUpdate", "There is no new update. Do you want to re-download all the files of the product?",
         "به‌روزرسانی جدیدی وجود ندارد. آیا می‌خواهید همه فایل‌های محصول را دوباره دریافت کنید؟"},
        {"UpdateWarning",
         "Your software version is out of date. If the software does not have the latest update, there is "
         "no guarantee that it will function properly. Therefore, to ensure the correct operation of the "
         "software, it is better to get its updates",
         "نسخه نرم‌افزار شما قدیمی است. اگر نرم‌افزار آخرین به‌روزرسانی را نداشته باشد، تضمینی برای عملکرد "
         "درست آن وجود ندارد. بنابراین برای اطمینان از عملکرد درست نرم‌افزار، بهتر است به‌روزرسانی‌های آن را "
         "دریافت کنید"},
    };

    // Section headers; the English number matches LanguageId in Language-Settings.ini.
    QStringList english{"[1033]"};
    QStringList persian{"[1065]"};
    // The English and Persian lines are built in the same loop, so both sections hold the same ids
    // in the same order.
    for (const Translation& text : texts) {
        english << text.id + "=\"" + text.english + "\"";
        persian << text.id + "=\"" + text.persian + "\"";
    }
    // Without a byte-order mark each section would be read in its locale's code page.
    WriteTextLines(QDir(folder).filePath("Translations.ini"), english + QStringList{""} + persian, true);
}

} // namespace

// Fills `folder` with everything the launcher reads from the support folder; both callers create
// the folder with MakeFolder first.
void WriteSupportFiles(const QString& folder, const QString& englishFont, const QString& persianFont)
{
    WriteAppearanceSettings(folder);
    // Four fixed lines selecting English, using the same id as the English section header of
    // Translations.ini.
    WriteTextLines(QDir(folder).filePath("Language-Settings.ini"),
                   {"[Language]", "LanguageId=1033", "LanguageName=English", "LanguageCode=en"});
    WriteTranslations(folder);
    // The fonts are copied under the fixed names font-en-lang.ttf and font-fa-lang.ttf; if a
    // target already exists, the copy throws.
    CopyFileTo(englishFont, QDir(folder).filePath("font-en-lang.ttf"));
    CopyFileTo(persianFont, QDir(folder).filePath("font-fa-lang.ttf"));
}
