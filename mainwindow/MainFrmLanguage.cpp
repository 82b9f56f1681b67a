// The main window's language: the package's language settings, the translation of the
// launcher's texts and the package font.
#include "app/MainFrmU.h"

#include "app/DbgUnit.h"
#include "package/LanguageSettings.h"
#include "package/LumoraLangZ.h"

#include <QAbstractButton>
#include <QLabel>

void TMainFrm::ReadLanguageSettings()
{
    const LanguageSettings language = ::ReadLanguageSettings(FilesFolder);
    LanguageId = language.languageId;
    LanguageName = language.languageName;
    LanguageCode = language.languageCode;
}

void TMainFrm::ActivateTranslations()
{
    m_localizer.setFileName(FilesFolder + "Translations.ini");
    m_localizer.activate();
    ResourceStrings().addListener(this);
}

void TMainFrm::SelectLanguageAndFont()
{
    m_localizer.setLocale(LanguageId);
    IsPersian = LanguageId == kPersianLanguageId;

    const QString fontFile = FilesFolder + (IsPersian ? "font-fa-lang.ttf" : "font-en-lang.ttf");
    m_fontTable.addFontFile(fontFile);
    QFont windowFont = font();
    const QString face = GetFontFaceName(fontFile);
    if (!face.isEmpty())
        windowFont.setFamily(face);
    if (!IsPersian)
        windowFont.setBold(true);
    setFont(windowFont);
}

void TMainFrm::ApplyTranslation()
{
    m_localizer.translate();
}

void TMainFrm::TranslationChanged()
{
    using namespace LumoraLangZ;
    const auto text = [](QLatin1StringView identifier) { return ResourceStrings().text(identifier); };
    control<QLabel>("Label_BotNameBadge")->setText(text(BotNameBadge));
    control<QLabel>("Label_BotName")->setText(text(BotName));
    control<QLabel>("Label_HowToUse")->setText(text(HowToUse));
    control<QLabel>("Label_BotsTitle")->setText(text(Bots));
    control<QLabel>("Label_ReadMore")->setText(text(ReadMore));
    control<QLabel>("Label_W_BotNameBadge")->setText(text(BotNameBadge));
    control<QLabel>("Label_W_BotName")->setText(text(BotName));
    control<QLabel>("Label_W_BotBrand")->setText(text(ZunvyBotSeries));
    control<QLabel>("Label_BotContentTitle")->setText(text(ContentOf));
    control<QAbstractButton>("SpeedButton_Update")->setText(text(CheckUpdate));
    control<QAbstractButton>("BitBtn_BotHelp")->setText(text(BotsUsageBtn));
}

// Both package fonts are released, also the one that was never registered.
void TMainFrm::ReleaseLanguage()
{
    ResourceStrings().removeListener(this);
    m_fontTable.removeFontFile(FilesFolder + "font-en-lang.ttf");
    m_fontTable.removeFontFile(FilesFolder + "font-fa-lang.ttf");
}
