// The content page: a bot's or the tutorials' items in nine slots, the usage hint and
// help button, and the item click that opens documents and starts bots.
#include "launcher/window/MainFrmU.h"

#include "launcher/BotRows.h"
#include "launcher/ContentItems.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/window/DockLayout.h"
#include "launcher/window/HtmlLabel.h"
#include "launcher/window/MainFrmBuilder.h"
#include "launcher/window/WidgetColors.h"
#include "platform/FolderListing.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

constexpr int kSlotCount = 9;
const QString kKnowledgeBase = QString::fromLatin1(kSiteRoot) + QStringLiteral("/en/knowledge-base");

} // namespace

void TMainFrm::WireContentPage()
{
    for (int slot = 1; slot <= kSlotCount; ++slot)
        WireEvents(control<QWidget>(RowControlName("Label_BotContent", slot)),
                   {.click = &TMainFrm::Label_BotContent1Click});
    WireEvents(m_ui.HTMLabel_Usage, {.click = &TMainFrm::HTMLabel_UsageClick});
    WireButton(m_ui.BitBtn_BotHelp, &TMainFrm::BitBtn_BotHelpClick);
    WireEvents(m_ui.Image_BotContentTop,
               {.enter = &TMainFrm::Image_BotContentTopMouseEnter,
                .leave = &TMainFrm::Image_BotContentTopMouseLeave,
                .click = &TMainFrm::Image_BotContentTopClick});
}

void TMainFrm::SetContentTitle(const QString& title)
{
    m_ui.Label_BotContentTitle->setText(title);
}

// The usage hint and the help button take no room until a bot's usage note shows them.
void TMainFrm::CollapseUsageHint()
{
    auto* hint = m_ui.HTMLabel_Usage;
    DockLayoutOf(hint->parentWidget())->setExtent(hint, 1);
    auto* help = m_ui.Panel_HelpButton;
    DockLayoutOf(help->parentWidget())->setExtent(help, 1);
}

void TMainFrm::ShowUsageHint()
{
    auto* hint = m_ui.HTMLabel_Usage;
    hint->setHtml(ResourceStrings().text(LumoraLangZ::BotsUsage));
    DockLayoutOf(hint->parentWidget())->setExtent(hint, hint->heightForWidth(hint->width()));
    auto* help = m_ui.Panel_HelpButton;
    DockLayoutOf(help->parentWidget())->setExtent(help, 40);
}

void TMainFrm::HideContentSlots()
{
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        control<QWidget>(RowControlName("Label_BotContent", slot))->hide();
        control<QWidget>(RowControlName("Image_BotContent", slot))->hide();
    }
}

// Shows an item in slot `slot`: its caption, the picture of its kind and its target.
void TMainFrm::FillContentSlot(int slot, const QString& caption, const QString& target, SettingRow picture)
{
    auto* label = control<QLabel>(RowControlName("Label_BotContent", slot));
    label->setProperty("Hint", target);
    label->setText(caption);
    SetTextColor(label, SettingColor(SettingRow::SelectedTutorialsBotsFontColor));
    QFont font = label->font();
    font.setPointSizeF(control<QLabel>("Label_BotName_Bot1")->font().pointSizeF());
    label->setFont(font);
    auto* image = control<QLabel>(RowControlName("Image_BotContent", slot));
    LoadPictureSetting(image, picture);
    label->show();
    image->show();
}

// Takes the light off every side-bar entry but the selected one.
void TMainFrm::DimUnselectedEntries()
{
    Panel_Btn_TutoialMouseLeave(m_ui.Panel_Btn_Tutoial);
    for (int row = 1; row <= kBotRowCount; ++row) {
        auto* button = control<QWidget>(RowControlName("Panel_Btn_Bot", row));
        if (button->isVisible())
            Panel_Btn_Bot1MouseLeave(button);
    }
}

// Row n opens the folder of its own catalogue entry (entry n-1), whatever the
// reordering of the account bot has done to the rows.
void TMainFrm::Panel_Btn_Bot1Click(QWidget* sender)
{
    if (!MayLeaveSpreadsheet())
        return;
    const std::optional<int> row = RowNumberFromName(sender->objectName());
    if (!row || *row > Unit.g_OtherFolders.size())
        return;
    Unit.SelectedButtonName = RowControlName("Panel_Btn_Bot", *row);
    const QString caption = control<QLabel>(RowControlName("Label_BotName_Bot", *row))->text();
    SetContentTitle(ResourceStrings().text(LumoraLangZ::ContentOf) + ' ' + caption);
    auto* banner = m_ui.Image_BotContentTop;
    DockLayoutOf(banner->parentWidget())->setExtent(banner, 240);
    CollapseUsageHint();

    const QString folder = Unit.g_OtherFolders[*row - 1];
    const QStringList files = ListFiles(folder);
    if (const QString usage = FindUsageFile(files); !usage.isEmpty()) {
        Unit.HelpUrl = HelpUrlFromUsage(ReadFileBytes(usage), kKnowledgeBase);
        const bool accountBot = folder.contains(u"_Account") || folder.contains(u"_اکانت");
        if (!accountBot)
            ShowUsageHint();
    }

    HideContentSlots();
    const QStringList items = OrderItems(files, kBotItemKinds).mid(0, kSlotCount);
    for (int slot = 1; slot <= items.size(); ++slot) {
        const QString& item = items[slot - 1];
        const QString kind = LowerExtension(item);
        const SettingRow pictureRow = kind == u".pdf"    ? SettingRow::PdfFilesPng
                                      : kind == u".xlsx" ? SettingRow::ExcelFilesPng
                                      : kind == u".zbs"  ? SettingRow::ZbsFilesPng
                                                         : SettingRow::VideoFilesPng;
        FillContentSlot(slot, BaseName(item), item, pictureRow);
    }
    LoadPictureSetting(m_ui.Image_BotContentTop, SettingRow::ContentBannerPng);
    banner->setCursor(Qt::ArrowCursor);
    m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Botz);
    DimUnselectedEntries();
}

void TMainFrm::Label_BotContent1Click(QWidget* sender)
{
    const QString target = sender->property("Hint").toString();
    // A listed item may have gone since (the package was removed or renamed): say so,
    // rather than hand a missing file to the engine or the shell, which fail silently.
    if (QDir::isAbsolutePath(target))
        RequireRegularFile(target);
    const QString extension = TargetExtension(target);
    if (extension == u".zbs") {
        m_seams.shell.run(EngineForScript(target, Unit.BotsFolder, Unit.ZbsEngineExe, Unit.EngineExe), EngineArguments(target));
    } else if (extension == u".mp4" || extension == u".m4v") {
        HandOverVideo(target);
    } else if (extension == u".pdf") {
        HandOverPdf(target);
    } else if (extension == u".xlsx") {
        HandOverSpreadsheet(target);
    } else {
        m_seams.shell.open(target);
    }
}

void TMainFrm::BitBtn_BotHelpClick(QWidget*)
{
    m_seams.shell.open(Unit.HelpUrl);
}

void TMainFrm::HTMLabel_UsageClick(QWidget*)
{
    m_seams.shell.open(Unit.HelpUrl);
}
