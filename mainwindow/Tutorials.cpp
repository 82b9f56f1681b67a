// The "How to Use" entry: the package's tutorials on the content page, from the
// tutorials folder's "links.txt" or, without one, its videos and guides.
#include "app/MainFrmU.h"

#include "mainwindow/ContentItems.h"
#include "mainwindow/WidgetColors.h"
#include "platform/FolderListing.h"
#include "platform/TextFile.h"

#include <QLabel>
#include <QStackedWidget>

namespace {

constexpr int kMaxLinkedTutorials = 8;
constexpr int kMaxFolderTutorials = 9;
constexpr int kPdfPicture = 23;
constexpr int kVideoPicture = 25;

// The first file named "links.txt" in any case.
QString FindLinksFile(const QStringList& files)
{
    for (const QString& file : files) {
        if (LastPathComponent(file).toLower() == u"links.txt")
            return file;
    }
    return {};
}

} // namespace

void TMainFrm::WireTutorialsEntry()
{
    const EventHandlers handlers{.enter = &TMainFrm::Panel_Btn_TutoialMouseEnter,
                                 .leave = &TMainFrm::Panel_Btn_TutoialMouseLeave,
                                 .click = &TMainFrm::Panel_Btn_TutoialClick};
    for (const char* name : {"Panel_Btn_Tutoial", "Image_HowToUse", "Label_HowToUse", "Image_Arrow_Yellow"})
        WireEvents(control<QWidget>(name), handlers);
}

bool TMainFrm::TutorialsShown() const
{
    return control<QLabel>("Label_BotContentTitle")->text() == control<QLabel>("Label_HowToUse")->text();
}

void TMainFrm::Panel_Btn_TutoialClick(QWidget*)
{
    if (!MayLeaveSpreadsheet())
        return;
    SelectedButtonName = QStringLiteral("Panel_Btn_Tutoial");
    SetContentTitle(control<QLabel>("Label_HowToUse")->text());
    CollapseUsageHint();
    const QStringList files = ListFiles(TutorialsFolder);
    HideContentSlots();

    if (const QString links = FindLinksFile(files); !links.isEmpty()) {
        const QList<Tutorial> tutorials = ParseLinksFile(ReadFileBytes(links)).mid(0, kMaxLinkedTutorials);
        for (int slot = 1; slot <= tutorials.size(); ++slot) {
            const Tutorial& tutorial = tutorials[slot - 1];
            FillContentSlot(slot, tutorial.caption, tutorial.target, tutorial.isPdf ? kPdfPicture : kVideoPicture);
        }
    } else {
        const QStringList items = OrderItems(files, kTutorialKinds).mid(0, kMaxFolderTutorials);
        for (int slot = 1; slot <= items.size(); ++slot) {
            const QString& item = items[slot - 1];
            FillContentSlot(slot, BaseName(item), item, LowerExtension(item) == u".pdf" ? kPdfPicture : kVideoPicture);
        }
    }
    LoadPictureSetting("Image_BotContentTop", 31);
    control<QWidget>("Image_BotContentTop")->setCursor(Qt::PointingHandCursor);
    control<QStackedWidget>("PageControl_Main")->setCurrentWidget(control<QWidget>("Page_Botz"));
    DimUnselectedEntries();
}

void TMainFrm::Panel_Btn_TutoialMouseEnter(QWidget*)
{
    SetOwnColor(control<QWidget>("Panel_Btn_Tutoial"), SettingColor(18));
    LoadPictureSetting("Image_Arrow_Yellow", 15);
    LoadPictureSetting("Image_HowToUse", 17);
    SetTextColor(control<QWidget>("Label_HowToUse"), SettingColor(7));
}

void TMainFrm::Panel_Btn_TutoialMouseLeave(QWidget*)
{
    if (SelectedButtonName == u"Panel_Btn_Tutoial")
        return;
    control<QWidget>("Panel_Btn_Tutoial")->setAutoFillBackground(false);
    LoadPictureSetting("Image_Arrow_Yellow", 8);
    LoadPictureSetting("Image_HowToUse", 10);
    SetTextColor(control<QWidget>("Label_HowToUse"), SettingColor(6));
}

void TMainFrm::Image_BotContentTopMouseEnter(QWidget*)
{
    if (TutorialsShown())
        LoadPictureSetting("Image_BotContentTop", 32);
}

void TMainFrm::Image_BotContentTopMouseLeave(QWidget*)
{
    if (TutorialsShown())
        LoadPictureSetting("Image_BotContentTop", 31);
}

// The banner opens the first tutorial; with none listed it does nothing, since slot 1
// may still hold an earlier page's item.
void TMainFrm::Image_BotContentTopClick(QWidget*)
{
    auto* first = control<QWidget>("Label_BotContent1");
    if (TutorialsShown() && !first->isHidden())
        Label_BotContent1Click(first);
}
