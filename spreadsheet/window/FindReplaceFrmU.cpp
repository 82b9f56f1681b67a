/*
 * A non-modal find and replace dialog. The constructor builds the widgets and wires each command
 * button to a slot. Each slot reads the current choices through Options() and gives them to a new
 * CellFinder over the sheet's workbook. Searches start from CurrentCell(), and every cell found is
 * shown by ShowCell, which switches sheet when needed and moves the grid's current cell. Find All
 * fills a list that starts hidden; each row keeps its cell's position under kPositionRole, so a
 * click can show that cell again. The list is cleared when the workbook resets, and outcomes are
 * reported through m_boxes.
 */
#include "spreadsheet/window/FindReplaceFrmU.h"

#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"
#include "spreadsheet/view/SheetGrid.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using spreadsheet::CellFinder;
using spreadsheet::CellPosition;

namespace {

// Height in pixels of the Find All list. The dialog is held at its size hint, so showing the list
// grows the dialog by about this much.
constexpr int kFoundListHeight = 160;

// The position of a listed cell, in the item's first column.
constexpr int kPositionRole = Qt::UserRole;

} // namespace

TFindReplaceFrm::TFindReplaceFrm(spreadsheet::SpreadSheet& sheet, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_sheet(sheet), m_boxes(boxes)
{
    setObjectName(QStringLiteral("FindReplaceFrm"));
    setWindowTitle(QStringLiteral("Find and Replace"));
    // Not modal, so the user can keep working in the sheet window while the dialog stays open.
    setModal(false);

    m_pages = new QTabBar(this);
    m_pages->setObjectName(QStringLiteral("TabBar_Pages"));
    m_pages->addTab(QStringLiteral("Find"));
    m_pages->addTab(QStringLiteral("Replace"));
    m_pages->setDrawBase(false);

    m_findWhat = new QLineEdit(this);
    m_findWhat->setObjectName(QStringLiteral("Edit_FindWhat"));
    m_findWhat->setToolTip(QStringLiteral("* stands for any characters, ? for any one character; ~* ~? ~~ find them as they are"));
    m_replaceWith = new QLineEdit(this);
    m_replaceWith->setObjectName(QStringLiteral("Edit_ReplaceWith"));
    // Each label becomes the buddy of its field, so the label's & mnemonic moves focus to that
    // field.
    const auto label = [this](const QString& caption, QWidget* field) {
        auto* created = new QLabel(caption, this);
        created->setBuddy(field);
        return created;
    };

    m_within = new QComboBox(this);
    m_within->setObjectName(QStringLiteral("ComboBox_Within"));
    m_within->addItems({QStringLiteral("Sheet"), QStringLiteral("Workbook")});
    m_lookIn = new QComboBox(this);
    m_lookIn->setObjectName(QStringLiteral("ComboBox_LookIn"));
    m_lookIn->addItems({QStringLiteral("Formulas"), QStringLiteral("Values")});
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setObjectName(QStringLiteral("CheckBox_MatchCase"));
    m_matchEntireCell = new QCheckBox(QStringLiteral("Match entire cell c&ontents"), this);
    m_matchEntireCell->setObjectName(QStringLiteral("CheckBox_MatchEntireCell"));

    // With autoDefault off, a button that has focus does not take over Enter; only Find Next, made
    // default just below, answers Enter.
    const auto button = [this](const QString& name, const QString& caption) {
        auto* created = new QPushButton(caption, this);
        created->setObjectName(name);
        created->setAutoDefault(false);
        return created;
    };
    m_replaceAll = button(QStringLiteral("Button_ReplaceAll"), QStringLiteral("Replace &All"));
    m_replace = button(QStringLiteral("Button_Replace"), QStringLiteral("&Replace"));
    m_findAll = button(QStringLiteral("Button_FindAll"), QStringLiteral("F&ind All"));
    m_findNext = button(QStringLiteral("Button_FindNext"), QStringLiteral("&Find Next"));
    m_findNext->setDefault(true);
    QPushButton* close = button(QStringLiteral("Button_Close"), QStringLiteral("Close"));

    m_found = new QTreeWidget(this);
    m_found->setObjectName(QStringLiteral("TreeWidget_Found"));
    m_found->setHeaderLabels({QStringLiteral("Sheet"), QStringLiteral("Cell"), QStringLiteral("Value")});
    m_found->setRootIsDecorated(false);
    m_found->setUniformRowHeights(true);
    m_found->setFixedHeight(kFoundListHeight);
    m_found->header()->setStretchLastSection(true);
    // Stays hidden until FindAll has something to list.
    m_found->hide();

    auto* fields = new QGridLayout;
    // Kept as a member because ShowPage hides this label together with the other Replace widgets.
    m_replaceLabel = label(QStringLiteral("Re&place with:"), m_replaceWith);
    fields->addWidget(label(QStringLiteral("Fi&nd what:"), m_findWhat), 0, 0);
    fields->addWidget(m_findWhat, 0, 1, 1, 3);
    fields->addWidget(m_replaceLabel, 1, 0);
    fields->addWidget(m_replaceWith, 1, 1, 1, 3);
    fields->addWidget(label(QStringLiteral("Wit&hin:"), m_within), 2, 0);
    fields->addWidget(m_within, 2, 1);
    fields->addWidget(m_matchCase, 2, 2, 1, 2);
    fields->addWidget(label(QStringLiteral("&Look in:"), m_lookIn), 3, 0);
    fields->addWidget(m_lookIn, 3, 1);
    fields->addWidget(m_matchEntireCell, 3, 2, 1, 2);
    // Only column 3 stretches, so the fields that span columns 1 to 3 widen with the dialog while
    // the combo boxes keep their natural width.
    fields->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_replaceAll);
    buttons->addWidget(m_replace);
    buttons->addStretch();
    buttons->addWidget(m_findAll);
    buttons->addWidget(m_findNext);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(m_found);
    // SetFixedSize makes the dialog follow its size hint, so hiding the Replace row or showing the
    // list resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // All four commands need some text to find. The lambda also runs once at construction, because
    // textChanged does not fire for the initial empty text.
    const auto enableButtons = [this] {
        for (QPushButton* command : {m_findAll, m_findNext, m_replace, m_replaceAll})
            command->setEnabled(!m_findWhat->text().isEmpty());
    };
    connect(m_findWhat, &QLineEdit::textChanged, this, enableButtons);
    enableButtons();
    // The tab index is cast straight to Page, so the tab order must stay Find (0) then Replace
    // (1), as in the enum.
    connect(m_pages, &QTabBar::currentChanged, this, [this](int page) { ShowPage(Page(page)); });
    connect(m_findNext, &QPushButton::clicked, this, &TFindReplaceFrm::FindNext);
    connect(m_findAll, &QPushButton::clicked, this, &TFindReplaceFrm::FindAll);
    connect(m_replace, &QPushButton::clicked, this, &TFindReplaceFrm::Replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &TFindReplaceFrm::ReplaceAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_found, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowCell(item->data(0, kPositionRole).value<CellPosition>()); });
    // What was listed belongs to the workbook that was replaced.
    connect(&m_sheet.workbook(), &spreadsheet::Workbook::workbookReset, m_found, &QTreeWidget::clear);
    // Sets the starting state: Replace widgets hidden and Look in enabled.
    ShowPage(Page::Find);
}

void TFindReplaceFrm::ShowPage(Page page)
{
    const bool replacing = page == Page::Replace;
    // When the index really changes, currentChanged calls ShowPage again with the same page; that
    // nested call finds the index already set, so it goes no deeper.
    m_pages->setCurrentIndex(int(page));
    for (QWidget* widget : std::initializer_list<QWidget*>{m_replaceLabel, m_replaceWith, m_replace, m_replaceAll})
        widget->setVisible(replacing);
    // Replacing changes what was typed into the cells: it looks in their input only.
    if (replacing)
        m_lookIn->setCurrentIndex(0);
    // On the Replace page Look in is locked to Formulas; back on Find it can be changed again.
    m_lookIn->setEnabled(!replacing);
}

spreadsheet::FindOptions TFindReplaceFrm::Options() const
{
    // The indexes follow the item order set in the constructor: Within item 1 is Workbook, and
    // Look in item 0 is Formulas.
    return {.what = m_findWhat->text(),
            .wholeWorkbook = m_within->currentIndex() == 1,
            .inFormulas = m_lookIn->currentIndex() == 0,
            .matchCase = m_matchCase->isChecked(),
            .matchWholeCell = m_matchEntireCell->isChecked()};
}

CellPosition TFindReplaceFrm::CurrentCell() const
{
    const spreadsheet::SheetGrid& grid = *m_sheet.grid();
    // A negative row or column from the grid is clamped to 0, so a search with no current cell
    // starts from row 0, column 0 of the current sheet.
    return {m_sheet.currentSheet(), std::max(0, grid.currentRow()), std::max(0, grid.currentColumn())};
}

void TFindReplaceFrm::ShowCell(const CellPosition& cell)
{
    // A position whose sheet index is at or past sheetCount() is ignored.
    if (cell.sheet >= m_sheet.workbook().sheetCount())
        return;
    // showSheet is called only when the cell lies on another sheet.
    if (cell.sheet != m_sheet.currentSheet())
        m_sheet.showSheet(cell.sheet);
    m_sheet.grid()->setCurrentCell(cell.row, cell.column);
}

void TFindReplaceFrm::TellNothingFound()
{
    // The message quotes the text that was searched for.
    m_boxes.show(this, windowTitle(), QStringLiteral("Nothing matches \"%1\".").arg(m_findWhat->text()),
                 MessageIcon::Information, {MessageButton::Ok});
}

void TFindReplaceFrm::FindNext()
{
    // A new finder on each call picks up any options changed since the last search.
    const std::optional<CellPosition> found = CellFinder(m_sheet.workbook(), Options()).findNext(CurrentCell());
    if (found)
        ShowCell(*found);
    else
        TellNothingFound();
}

void TFindReplaceFrm::FindAll()
{
    const CellFinder finder(m_sheet.workbook(), Options());
    const std::vector<CellPosition> found = finder.findAll(m_sheet.currentSheet());
    // Old results are cleared first, and an empty result hides the list again, so rows from two
    // searches never mix.
    m_found->clear();
    m_found->setVisible(!found.empty());
    if (found.empty()) {
        TellNothingFound();
        return;
    }
    const spreadsheet::Workbook& workbook = m_sheet.workbook();
    for (const CellPosition& cell : found) {
        // Columns are the sheet name, the cell reference from CellReference and the cell's display
        // text. The position stored on the item lets a later click find the cell.
        auto* item = new QTreeWidgetItem(m_found, {workbook.sheet(cell.sheet).name(),
                                                   spreadsheet::CellReference(cell.row, cell.column),
                                                   workbook.displayText(cell.sheet, cell.row, cell.column)});
        item->setData(0, kPositionRole, QVariant::fromValue(cell));
    }
    // The first row is selected and its cell made current, as Find Next would do.
    m_found->setCurrentItem(m_found->topLevelItem(0));
    ShowCell(found.front());
}

void TFindReplaceFrm::Replace()
{
    RunGuarded(m_boxes, this, [this] {
        CellFinder finder(m_sheet.workbook(), Options());
        // The current cell when it matches, then on to the next match, as the user goes
        // through them one by one.
        const CellPosition current = CurrentCell();
        // `replaced` tells only whether the current cell itself was replaced. The next match is
        // then looked for from the same position.
        const bool replaced = finder.replace(current, m_replaceWith->text());
        // "Nothing matches" appears only when nothing was replaced and no further match exists.
        // Replacing the last match leaves the cell where it is, with no message.
        if (const std::optional<CellPosition> next = finder.findNext(current))
            ShowCell(*next);
        else if (!replaced)
            TellNothingFound();
    });
}

void TFindReplaceFrm::ReplaceAll()
{
    RunGuarded(m_boxes, this, [this] {
        // replaceAll returns how many cells it changed; the current sheet is passed as its
        // starting point.
        const int replaced = CellFinder(m_sheet.workbook(), Options()).replaceAll(m_sheet.currentSheet(), m_replaceWith->text());
        // Zero counts as nothing found, 1 gets the singular wording, and for example 3 gives "3
        // cells were replaced."
        if (replaced == 0)
            TellNothingFound();
        else
            m_boxes.show(this, windowTitle(),
                         replaced == 1 ? QStringLiteral("1 cell was replaced.")
                                       : QStringLiteral("%1 cells were replaced.").arg(replaced),
                         MessageIcon::Information, {MessageButton::Ok});
    });
}
