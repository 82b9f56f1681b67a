// The main window's language: the package's language settings, the translation of the
// launcher's texts and the package font.
#include "launcher/window/MainFrmU.h"

#include "launcher/DbgUnit.h"
#include "launcher/package/LanguageSettings.h"
#include "launcher/package/LumoraLangZ.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Copies the package's language id, name and code into Unit. SelectLanguageAndFont reads
// Unit.LanguageId, so FormCreate calls this before it.
void TMainFrm::ReadLanguageSettings()
{
    const LanguageSettings language = ::ReadLanguageSettings(Unit.FilesFolder);
    Unit.LanguageId = language.languageId;
    Unit.LanguageName = language.languageName;
    Unit.LanguageCode = language.languageCode;
}

void TMainFrm::ActivateTranslations()
{
    // The file name is joined to FilesFolder with no separator, so FilesFolder has to end in its
    // path delimiter.
    m_localizer.setFileName(Unit.FilesFolder + "Translations.ini");
    m_localizer.activate();
    // Paired with removeListener in ReleaseLanguage, which FormDestroy calls.
    ResourceStrings().addListener(this);
}

void TMainFrm::SelectLanguageAndFont()
{
    m_localizer.setLocale(Unit.LanguageId);
    // IsPersian picks the font file below, drops the bold face and, through BadgeSize, drops the
    // badges' extra height.
    Unit.IsPersian = Unit.LanguageId == kPersianLanguageId;

    const QString fontFile = Unit.FilesFolder + (Unit.IsPersian ? "font-fa-lang.ttf" : "font-en-lang.ttf");
    m_fontTable.addFontFile(fontFile);
    QFont windowFont = font();
    const QString face = GetFontFaceName(fontFile);
    // When the font file yields no face name, the window keeps its design family; only the bold
    // setting below still applies.
    if (!face.isEmpty())
        windowFont.setFamily(face);
    if (!Unit.IsPersian)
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
    // Both the content page's badge and the welcome page's badge (Label_W_) show the same
    // BotNameBadge text, and both name labels show BotName.
    m_ui.Label_BotNameBadge->setText(text(BotNameBadge));
    m_ui.Label_BotName->setText(text(BotName));
    m_ui.Label_HowToUse->setText(text(HowToUse));
    m_ui.Label_BotsTitle->setText(text(Bots));
    m_ui.Label_ReadMore->setText(text(ReadMore));
    m_ui.Label_W_BotNameBadge->setText(text(BotNameBadge));
    m_ui.Label_W_BotName->setText(text(BotName));
    m_ui.Label_W_BotBrand->setText(text(ZunvyBotSeries));
    m_ui.Label_BotContentTitle->setText(text(ContentOf));
    m_ui.SpeedButton_Update->setText(text(CheckUpdate));
    m_ui.BitBtn_BotHelp->setText(text(BotsUsageBtn));
}

// Both package fonts are released, also the one that was never registered.
void TMainFrm::ReleaseLanguage()
{
    ResourceStrings().removeListener(this);
    m_fontTable.removeFontFile(Unit.FilesFolder + "font-en-lang.ttf");
    m_fontTable.removeFontFile(Unit.FilesFolder + "font-fa-lang.ttf");
}
