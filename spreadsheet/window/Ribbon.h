#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

// What a command of the ribbon is.
enum class RibbonKind {
    Button,
    Toggle,    // a button that stays pressed while `checked` holds
    Menu,      // a button that drops down the commands whose `menu` names it; with a `run`
               // of its own, a split button whose arrow drops them
    Gallery,   // a drop-down list of `entries`; choosing one calls `choose` with its number
    FontName,  // the font name box: the scalable font families
    FontSize,  // the font size box: `entries`, or any size typed in
};

// One command of a ribbon. The items of a ribbon, in order, make its tabs, groups and
// commands: a tab or group begins where it is first named. An item whose `menu` names a
// Menu item is an entry of that menu (a Menu or Gallery entry makes a sub-menu).
struct RibbonItem {
    QString tab;
    QString group;
    QString name;        // the command's object name
    QString caption;
    QString icon;        // the picture's theme name ("actions/edit-paste"); empty for none
    RibbonKind kind = RibbonKind::Button;
    // A large command has a 32-pixel picture with its caption below and a column of its
    // own; the others a 16-pixel picture with the caption beside it, three to a column.
    bool large = false;
    bool iconOnly = false; // a small command shown by its picture; the caption is its tip
    QString menu;
    std::function<void()> run;
    std::function<bool()> enabled;          // none: always enabled
    std::function<bool()> checked;          // Toggle only
    QStringList entries;                    // Gallery, FontSize
    std::function<QStringList()> currentEntries;  // Gallery: entries read again each time it opens
    std::function<void(int entry)> choose;  // Gallery
    std::function<void(const QString& text)> chooseText;  // FontName, FontSize
};

// A ribbon: a row of tabs, each a row of captioned groups of commands, built from a table
// of items. It never takes the keyboard focus by tabbing. The table's predicates are read
// again by updateStates(), which its owner calls whenever what they depend on changes.
class Ribbon final : public QWidget {
    Q_OBJECT

public:
    explicit Ribbon(const QList<RibbonItem>& items, QWidget* parent = nullptr);

    void selectTab(const QString& tab);
    QString currentTab() const;
    QStringList tabs() const;

    // The action of a button or menu entry, by the command's name; null when none.
    QAction* action(const QString& name) const { return m_actions.value(name); }

    // Sets every command's enabled and checked state from the table, and the font boxes
    // to `family` and `pointSize`.
    void updateStates();
    void showFont(const QString& family, double pointSize);

private:
    QWidget* makeButton(const RibbonItem& item);
    QMenu* makeMenu(const RibbonItem& item);
    QAction* makeAction(const RibbonItem& item);
    QComboBox* makeFontBox(const RibbonItem& item);

    QList<RibbonItem> m_items;
    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
};

// The icon of a command by its theme name ("actions/edit-paste"), from the 16 and
// 32-pixel pictures the program carries.
QIcon RibbonIcon(const QString& name);
