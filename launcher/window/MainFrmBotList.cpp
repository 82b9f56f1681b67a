// The side bar's bot list: rows 2 to 50 made from the row-1 template, filled with the
// bots' display names, lit under the mouse and while selected, scrolled by the wheel.
#include "launcher/window/MainFrmU.h"

#include "launcher/BotRows.h"
#include "launcher/package/AppearanceSettings.h"
#include "launcher/package/Catalogue.h"
#include "launcher/window/DockLayout.h"
#include "launcher/window/MainFrmBuilder.h"
#include "launcher/window/WidgetColors.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// These are the name prefixes of a row's controls. Each control's name is built from its prefix
// and the row number, which is how the handlers find a row's siblings.
constexpr char kRowPanel[] = "Panel_Bot";
constexpr char kButtonPanel[] = "Panel_Btn_Bot";
constexpr char kArrow[] = "Image_Arrow_Bot";
constexpr char kCaption[] = "Label_BotName_Bot";

} // namespace

// Each new row copies the template row's controls; rows are docked to the top in
// number order, so they stack as numbered.
void TMainFrm::CreateBotRows()
{
    // Row 1 comes from the form; its three controls are wired to the same handlers as the new
    // rows.
    auto* templateButton = control<QWidget>("Panel_Btn_Bot1");
    auto* templateCaption = control<QLabel>("Label_BotName_Bot1");
    auto* templateArrow = control<QLabel>("Image_Arrow_Bot1");
    DockLayout* rows = DockLayoutOf(m_ui.ScrollBox_Bots);
    const EventHandlers rowHandlers{.enter = &TMainFrm::Panel_Btn_Bot1MouseEnter,
                                    .leave = &TMainFrm::Panel_Btn_Bot1MouseLeave,
                                    .click = &TMainFrm::Panel_Btn_Bot1Click};
    for (QWidget* control : {templateButton, static_cast<QWidget*>(templateCaption),
                             static_cast<QWidget*>(templateArrow)})
        WireEvents(control, rowHandlers);

    for (int row = 2; row <= kBotRowCount; ++row) {
        auto* panel = new QWidget;
        panel->setObjectName(RowControlName(kRowPanel, row));
        // New rows start hidden until FillBotRow shows one for an existing entry.
        panel->hide();
        // Each row is docked to the top after the earlier rows, so row n lands below row n-1, with
        // row 1's height.
        rows->addDocked(panel, Dock::Top, rows->extent(control<QWidget>("Panel_Bot1")));

        auto* button = new QWidget;
        button->setObjectName(RowControlName(kButtonPanel, row));
        button->setCursor(templateButton->cursor());
        // The button takes the width the template button has in row 1's layout.
        DockLayoutOf(panel)->addDocked(button, Dock::Right, DockLayoutOf(control<QWidget>("Panel_Bot1"))->extent(templateButton));

        auto* arrow = new QLabel;
        arrow->setObjectName(RowControlName(kArrow, row));
        arrow->setCursor(templateArrow->cursor());
        arrow->setAlignment(templateArrow->alignment());
        DockLayout* inButton = DockLayoutOf(button);
        // The arrow sits at the button's right, as wide as the template arrow; the caption fills
        // the rest with a 15-pixel left margin.
        inButton->addDocked(arrow, Dock::Right, DockLayoutOf(templateButton)->extent(templateArrow));

        auto* caption = new QLabel;
        caption->setObjectName(RowControlName(kCaption, row));
        caption->setCursor(templateCaption->cursor());
        caption->setAlignment(templateCaption->alignment());
        caption->setTextFormat(templateCaption->textFormat()); // a folder's name is never markup
        // Captions run left to right whatever the window's direction.
        caption->setLayoutDirection(Qt::LeftToRight);
        caption->setFont(templateCaption->font());
        inButton->addDocked(caption, Dock::Fill, 0, {15, 0, 0, 0});

        // Every control of the row gets the handlers, so hovering any part of it lights the row;
        // the handler recovers the row from the sender's name.
        for (QWidget* control : {panel, button, static_cast<QWidget*>(arrow), static_cast<QWidget*>(caption)})
            WireEvents(control, rowHandlers);
    }
    // Wheel events on the viewport go to the one-step handlers below.
    WireEvents(m_ui.ScrollBox_Bots->viewport(),
               {.wheelDown = &TMainFrm::ScrollBox_BotsMouseWheelDown,
                .wheelUp = &TMainFrm::ScrollBox_BotsMouseWheelUp});
}

// Row n stands for entry n-1; entries past the last row are traced but have no row.
void TMainFrm::FillBotRow(int index)
{
    const int row = index + 1;
    auto* panel = control<QWidget>(RowControlName(kRowPanel, row));
    // For example, index 0 fills row 1; an index whose row was never created finds no panel and is
    // skipped.
    if (!panel)
        return;
    panel->show();
    auto* caption = control<QLabel>(RowControlName(kCaption, row));
    caption->setText(BotDisplayName(Unit.g_OtherFolders[index], Unit.BotsFolder, Unit.BotsFolderZbsFile));
    // Filling resets the caption colour and the arrow to the unlit look.
    SetTextColor(caption, SettingColor(SettingRow::TutorialsBotsFontColor));
    LoadPictureSetting(control<QLabel>(RowControlName(kArrow, row)), SettingRow::ArrowNormalPng);
}

void TMainFrm::Panel_Btn_Bot1MouseEnter(QWidget* sender)
{
    const std::optional<int> row = RowNumberFromName(sender->objectName());
    // A sender whose name carries no row number is ignored.
    if (!row)
        return;
    // Lighting a row sets three things: its button's background, the selected arrow and the
    // selected caption colour.
    SetOwnColor(control<QWidget>(RowControlName(kButtonPanel, *row)),
                SettingColor(SettingRow::TutorialsBotsBackgroundColor));
    LoadPictureSetting(control<QLabel>(RowControlName(kArrow, *row)), SettingRow::ArrowSelected);
    SetTextColor(control<QWidget>(RowControlName(kCaption, *row)),
                 SettingColor(SettingRow::SelectedTutorialsBotsFontColor));
}

void TMainFrm::Panel_Btn_Bot1MouseLeave(QWidget* sender)
{
    const std::optional<int> row = RowNumberFromName(sender->objectName());
    // The selected row stays lit when the mouse leaves it.
    if (!row || Unit.SelectedButtonName == RowControlName(kButtonPanel, *row))
        return;
    // With autofill off, the lit background is dropped and the parent shows through; any control
    // not found is skipped.
    if (auto* button = control<QWidget>(RowControlName(kButtonPanel, *row)))
        button->setAutoFillBackground(false);
    if (auto* arrow = control<QLabel>(RowControlName(kArrow, *row)))
        LoadPictureSetting(arrow, SettingRow::ArrowNormalPng);
    if (auto* caption = control<QWidget>(RowControlName(kCaption, *row)))
        SetTextColor(caption, SettingColor(SettingRow::TutorialsBotsFontColor));
}

// One wheel step moves the list by one position unit, not by a row.
void TMainFrm::ScrollBox_BotsMouseWheelDown(QWidget*)
{
    QScrollBar* bar = m_ui.ScrollBox_Bots->verticalScrollBar();
    // QScrollBar clamps the value to its range, so a step past either end stays at that end.
    bar->setValue(bar->value() + 1);
}

void TMainFrm::ScrollBox_BotsMouseWheelUp(QWidget*)
{
    QScrollBar* bar = m_ui.ScrollBox_Bots->verticalScrollBar();
    bar->setValue(bar->value() - 1);
}
