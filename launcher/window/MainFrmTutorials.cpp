// The "How to Use" entry: the package's tutorials on the content page, from the
// tutorials folder's "links.txt" or, without one, its videos and guides.
#include "launcher/window/MainFrmU.h"

#include "launcher/ContentItems.h"
#include "launcher/window/WidgetColors.h"
#include "platform/FolderListing.h"
#include "platform/TextFile.h"

#include <QLabel>
#include <QStackedWidget>

// All four controls of the entry share one set of handlers, so hovering over the picture, caption
// or arrow highlights the whole entry. Clicking any of them opens the tutorials once, since
// eventFilter consumes the click at the innermost wired control.
void TMainFrm::WireTutorialsEntry()
{
    const EventHandlers handlers{.enter = &TMainFrm::Panel_Btn_TutoialMouseEnter,
                                 .leave = &TMainFrm::Panel_Btn_TutoialMouseLeave,
                                 .click = &TMainFrm::Panel_Btn_TutoialClick};
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui.Panel_Btn_Tutoial, m_ui.Image_HowToUse,
                                                            m_ui.Label_HowToUse, m_ui.Image_Arrow_Yellow})
        WireEvents(control, handlers);
}

bool TMainFrm::TutorialsShown() const
{
    // Tutorials count as shown when the content title equals the entry's caption.
    // Panel_Btn_TutoialClick sets exactly that title, so any other page given the same title text
    // also counts.
    return m_ui.Label_BotContentTitle->text() == m_ui.Label_HowToUse->text();
}

void TMainFrm::Panel_Btn_TutoialClick(QWidget*)
{
    // If an edited workbook is kept (Cancel or a failed save), the spreadsheet page stays in front
    // and nothing below runs.
    if (!MayLeaveSpreadsheet())
        return;
    // Recording the selection makes Panel_Btn_TutoialMouseLeave keep the entry highlighted after
    // the pointer leaves.
    Unit.SelectedButtonName = QStringLiteral("Panel_Btn_Tutoial");
    SetContentTitle(m_ui.Label_HowToUse->text());
    CollapseUsageHint();
    const QStringList files = ListFiles(Unit.TutorialsFolder);
    // Every slot is hidden first, so a shorter list leaves no earlier page's items showing beyond
    // its own count.
    HideContentSlots();

    // A links file takes precedence over the folder's own files. mid(0, n) keeps the whole list
    // when it is shorter than the cap. Slots are numbered from 1: with three tutorials,
    // tutorials[0..2] fill slots 1 to 3.
    if (const QString links = FindLinksFile(files); !links.isEmpty()) {
        const QList<Tutorial> tutorials = ParseLinksFile(ReadFileBytes(links)).mid(0, kMaxLinkedTutorials);
        for (int slot = 1; slot <= tutorials.size(); ++slot) {
            const Tutorial& tutorial = tutorials[slot - 1];
            FillContentSlot(slot, tutorial.caption, tutorial.target,
                            tutorial.isPdf ? SettingRow::PdfFilesPng : SettingRow::VideoFilesPng);
        }
    } else {
        const QStringList items = OrderItems(files, kTutorialKinds).mid(0, kMaxFolderTutorials);
        for (int slot = 1; slot <= items.size(); ++slot) {
            const QString& item = items[slot - 1];
            // The extension is compared lower-cased, so "Guide.PDF" gets the PDF picture; every
            // other kind gets the video picture.
            FillContentSlot(slot, BaseName(item), item,
                            LowerExtension(item) == u".pdf" ? SettingRow::PdfFilesPng : SettingRow::VideoFilesPng);
        }
    }
    LoadPictureSetting(m_ui.Image_BotContentTop, SettingRow::TutorialVideoFramePng);
    m_ui.Image_BotContentTop->setCursor(Qt::PointingHandCursor);
    m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Botz);
    DimUnselectedEntries();
}

void TMainFrm::Panel_Btn_TutoialMouseEnter(QWidget*)
{
    SetOwnColor(m_ui.Panel_Btn_Tutoial, SettingColor(SettingRow::TutorialsBotsBackgroundColor));
    LoadPictureSetting(m_ui.Image_Arrow_Yellow, SettingRow::ArrowSelected);
    LoadPictureSetting(m_ui.Image_HowToUse, SettingRow::SelectedHowToUsePng);
    SetTextColor(m_ui.Label_HowToUse, SettingColor(SettingRow::SelectedTutorialsBotsFontColor));
}

void TMainFrm::Panel_Btn_TutoialMouseLeave(QWidget*)
{
    if (Unit.SelectedButtonName == u"Panel_Btn_Tutoial")
        return;
    // Turning off autoFillBackground drops the colour SetOwnColor set on enter.
    m_ui.Panel_Btn_Tutoial->setAutoFillBackground(false);
    LoadPictureSetting(m_ui.Image_Arrow_Yellow, SettingRow::ArrowNormalPng);
    LoadPictureSetting(m_ui.Image_HowToUse, SettingRow::HowToUsePng);
    SetTextColor(m_ui.Label_HowToUse, SettingColor(SettingRow::TutorialsBotsFontColor));
}

void TMainFrm::Image_BotContentTopMouseEnter(QWidget*)
{
    if (TutorialsShown())
        LoadPictureSetting(m_ui.Image_BotContentTop, SettingRow::SelectedTutorialVideoFramePng);
}

void TMainFrm::Image_BotContentTopMouseLeave(QWidget*)
{
    if (TutorialsShown())
        LoadPictureSetting(m_ui.Image_BotContentTop, SettingRow::TutorialVideoFramePng);
}

// The banner opens the first tutorial; with none listed it does nothing, since slot 1
// may still hold an earlier page's item.
void TMainFrm::Image_BotContentTopClick(QWidget*)
{
    auto* first = control<QWidget>("Label_BotContent1");
    if (TutorialsShown() && !first->isHidden())
        Label_BotContent1Click(first);
}
