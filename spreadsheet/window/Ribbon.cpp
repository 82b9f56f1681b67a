/*
 * Builds a tabbed command bar from an ordered list of RibbonItem records and keeps its widgets in
 * step with the items' callbacks. The constructor first makes a menu for every Menu and Gallery
 * item. It then walks the items once, starting a tab page or a captioned group whenever the tab or
 * group name changes, and placing each command in a grid of large and small cells. Items that name
 * a menu go into that menu instead. The make functions create the widgets and register each action
 * by name in m_actions, which action() and updateStates() read later.
 */
#include "spreadsheet/window/Ribbon.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Small commands stack three to a column; the layout loop also sets row to this value to mean that
// no column of small commands is open.
constexpr int kSmallRows = 3;

// A group: its commands above, its caption centred below.
QWidget* MakeGroup(const QString& caption, QGridLayout*& commands)
{
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(0);
    commands = new QGridLayout;
    commands->setSpacing(1);
    commands->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stretch 1 gives the command grid all the spare height, which keeps every group's caption at
    // the bottom whatever its column heights.
    layout->addLayout(commands, 1);
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false); // drawn greyed, as a group's caption is
    layout->addWidget(label);
    return group;
}

QFrame* MakeSeparator()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Adds the 16 and 32-pixel files from the program's resources under :/ribbon/<size>/, so one icon
// serves small and large buttons and QIcon picks the file for the size asked for.
QIcon RibbonIcon(const QString& name)
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addFile(QStringLiteral(":/ribbon/%1/%2.png").arg(size).arg(name), QSize(size, size));
    return icon;
}

Ribbon::Ribbon(const QList<RibbonItem>& items, QWidget* parent)
    : QWidget(parent), m_items(items), m_tabBar(new QTabBar), m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("dxRibbon1"));
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_pages, 1);
    // Tab index and page index stay equal because the loop below always adds each tab together
    // with its page.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // Menus first, so that a menu's entries can be added to it wherever they are listed.
    for (const RibbonItem& item : m_items) {
        if (item.kind == RibbonKind::Menu || item.kind == RibbonKind::Gallery)
            m_menus.insert(item.name, makeMenu(item));
    }

    QHBoxLayout* groups = nullptr;
    QGridLayout* commands = nullptr;
    QString tab, group;
    // Row starts at kSmallRows, meaning no small column is open, so the first small command starts
    // at row 0.
    int column = 0, row = kSmallRows;
    for (const RibbonItem& item : m_items) {
        // A menu entry never takes a place in a tab or group. Its menu must be the name of a Menu
        // or Gallery item anywhere in the list, which the assertion checks in debug builds.
        if (!item.menu.isEmpty()) {
            QMenu* menu = m_menus.value(item.menu);
            Q_ASSERT(menu);
            if (QMenu* subMenu = m_menus.value(item.name)) {
                // A sub-menu's entry is enabled as its item says, like any command.
                QAction* entry = menu->addMenu(subMenu);
                entry->setObjectName(item.name);
                m_actions.insert(item.name, entry);
            } else
                menu->addAction(makeAction(item));
            continue;
        }
        // A change of tab name starts a new page, so a tab's items must be listed together; a tab
        // name met again later gets a second tab with the same name.
        if (item.tab != tab) {
            tab = item.tab;
            group.clear();
            m_tabBar->addTab(tab);
            auto* page = new QWidget;
            groups = new QHBoxLayout(page);
            groups->setContentsMargins(2, 2, 2, 2);
            groups->setSpacing(2);
            // The stretch stays last: groups and separators are inserted at count() - 1, just
            // before it, which keeps them packed to the left.
            groups->addStretch();
            m_pages->addWidget(page);
        }
        if (item.group != group) {
            group = item.group;
            // A count above 1 means a group already sits before the stretch, so separators go only
            // between groups and never before the first.
            if (groups->count() > 1)
                groups->insertWidget(groups->count() - 1, MakeSeparator());
            // MakeGroup points commands at the new group's grid, which the following items of this
            // group fill starting from column 0.
            groups->insertWidget(groups->count() - 1, MakeGroup(group, commands));
            column = 0;
            row = kSmallRows;
        }
        QWidget* widget = makeButton(item);
        if (item.large) {
            // A partly filled small column is closed first. After small commands at rows 0 and 1
            // of column 0, row is 2, so the large command spans rows 0 to 2 of column 1 and the
            // next command starts at column 2.
            if (row < kSmallRows)
                ++column;
            commands->addWidget(widget, 0, column++, kSmallRows, 1, Qt::AlignTop);
            row = kSmallRows;
            continue;
        }
        // Small commands fill rows 0, 1 and 2 of a column, then move on: three small commands from
        // column 0 land at (0,0), (1,0) and (2,0), leaving column at 1 and row at 3.
        if (row == kSmallRows)
            row = 0;
        commands->addWidget(widget, row++, column, Qt::AlignLeft);
        if (row == kSmallRows)
            ++column;
    }
    // Never reached by tabbing; the font boxes can still be clicked into and typed in.
    for (QWidget* child : findChildren<QWidget*>()) {
        // The editable font boxes and their inner line edits keep click focus so text can be
        // typed; every other child, the tab bar included, gets no focus at all.
        const bool typedIn = qobject_cast<QComboBox*>(child) || qobject_cast<QLineEdit*>(child);
        child->setFocusPolicy(typedIn ? Qt::ClickFocus : Qt::NoFocus);
    }
    updateStates();
}

QAction* Ribbon::makeAction(const RibbonItem& item)
{
    // The ribbon owns the action, which is registered under the item's name and replaces any
    // earlier action of that name. A Toggle is made checkable so that updateStates() can show its
    // state.
    auto* action = new QAction(item.caption, this);
    action->setObjectName(item.name);
    if (!item.icon.isEmpty())
        action->setIcon(RibbonIcon(item.icon));
    action->setCheckable(item.kind == RibbonKind::Toggle);
    if (item.run)
        connect(action, &QAction::triggered, this, [run = item.run] { run(); });
    m_actions.insert(item.name, action);
    return action;
}

QMenu* Ribbon::makeMenu(const RibbonItem& item)
{
    auto* menu = new QMenu(item.caption, this);
    menu->setObjectName(item.name + QStringLiteral("Menu"));
    if (!item.icon.isEmpty())
        menu->setIcon(RibbonIcon(item.icon));
    // Each entry calls choose with its position in the list, 0 for the first, so a Gallery's
    // callback picks by index.
    const auto addEntries = [menu, item, this](const QStringList& entries) {
        for (int entry = 0; entry < entries.size(); ++entry) {
            QAction* action = menu->addAction(entries[entry]);
            if (item.choose)
                connect(action, &QAction::triggered, this, [choose = item.choose, entry] { choose(entry); });
        }
    };
    // With currentEntries, the menu is cleared of every action it holds and refilled from the
    // callback each time it is about to show. The static entries and the separator are then not
    // used.
    if (item.currentEntries) {
        connect(menu, &QMenu::aboutToShow, this, [menu, addEntries, current = item.currentEntries] {
            menu->clear();
            addEntries(current());
        });
        return menu;
    }
    addEntries(item.entries);
    // The separator is added while menus are made, before the constructor's second pass appends
    // the items that name this gallery, so those items land after it.
    if (!item.entries.isEmpty() && item.kind == RibbonKind::Gallery)
        menu->addSeparator(); // before the gallery's "more" entries
    return menu;
}

QComboBox* Ribbon::makeFontBox(const RibbonItem& item)
{
    auto* box = new QComboBox;
    box->setObjectName(item.name);
    box->setEditable(true);
    box->setFocusPolicy(Qt::ClickFocus);
    // NoInsert keeps typed text out of the list, so the list stays as it was built.
    box->setInsertPolicy(QComboBox::NoInsert);
    if (item.kind == RibbonKind::FontName) {
        // The scalable families, each written in the box's own font: no preview.
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family))
                box->addItem(family);
        }
        box->setFixedWidth(120);
        // showFont() writes to the last box made of each kind.
        m_fontName = box;
    } else {
        box->addItems(item.entries);
        box->setMaxVisibleItems(12);
        box->setFixedWidth(40);
        m_fontSize = box;
    }
    // textActivated fires when an entry is picked or Enter is pressed in the edit. chooseText is
    // tested on each call, so a box whose item has none does nothing.
    connect(box, &QComboBox::textActivated, this, [chooseText = item.chooseText](const QString& text) {
        if (chooseText)
            chooseText(text);
    });
    return box;
}

QWidget* Ribbon::makeButton(const RibbonItem& item)
{
    if (item.kind == RibbonKind::FontName || item.kind == RibbonKind::FontSize)
        return makeFontBox(item);
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolButtonStyle(item.large      ? Qt::ToolButtonTextUnderIcon
                               : item.iconOnly ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonTextBesideIcon);
    button->setIconSize(item.large ? QSize(32, 32) : QSize(16, 16));
    // Only Menu and Gallery items were put into m_menus, so only they get a drop-down here.
    if (QMenu* menu = m_menus.value(item.name)) {
        QAction* action = makeAction(item);
        action->setMenu(menu);
        button->setDefaultAction(action);
        // A menu with a command of its own is a split button: a click runs the command,
        // its arrow drops the menu.
        button->setPopupMode(item.run ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    } else {
        button->setDefaultAction(makeAction(item));
    }
    // The button gets name+Button while its action keeps the bare name, which action() and
    // updateStates() look up.
    button->setObjectName(item.name + QStringLiteral("Button"));
    return button;
}

void Ribbon::selectTab(const QString& tab)
{
    // A name that is not a tab leaves the current tab as it is; if two tabs share a name, the
    // first one is chosen.
    const int index = tabs().indexOf(tab);
    if (index >= 0)
        m_tabBar->setCurrentIndex(index);
}

QString Ribbon::currentTab() const
{
    return m_tabBar->tabText(m_tabBar->currentIndex());
}

QStringList Ribbon::tabs() const
{
    QStringList names;
    for (int index = 0; index < m_tabBar->count(); ++index)
        names.append(m_tabBar->tabText(index));
    return names;
}

void Ribbon::updateStates()
{
    for (const RibbonItem& item : m_items) {
        // An item without an enabled predicate is always enabled. Checked is read only when the
        // item gives it, so other actions keep their checked state.
        const bool enabled = !item.enabled || item.enabled();
        if (QAction* action = m_actions.value(item.name)) {
            action->setEnabled(enabled);
            if (item.checked)
                action->setChecked(item.checked());
        } else if (auto* box = findChild<QComboBox*>(item.name)) {
            box->setEnabled(enabled);
        }
    }
}

void Ribbon::showFont(const QString& family, double pointSize)
{
    if (m_fontName)
        m_fontName->setCurrentText(family);
    if (m_fontSize)
        m_fontSize->setCurrentText(QString::number(pointSize));
}
