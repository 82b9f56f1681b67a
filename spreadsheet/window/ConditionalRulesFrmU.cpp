/*
 * Edits a copy of one sheet's conditional formats in a modal dialog. RuleList keeps that vector in
 * priority order, together with the selection and a whole-sheet flag, and shown() picks the
 * indexes the tree lists. Each command or in-place edit calls one RuleList method through tryEdit,
 * which turns a SpreadsheetError into the red message line. showRules then rebuilds the whole tree
 * and stores each row's index in its item data. The m_filling flag marks those rebuilds so the
 * itemChanged signals they cause are not taken as user edits, and Ask returns the vector only when
 * the dialog is accepted.
 */
#include "spreadsheet/window/ConditionalRulesFrmU.h"

#include "spreadsheet/model/ConditionalFormat.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/window/ConditionalRuleFrmU.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using spreadsheet::CellRange;
using spreadsheet::ConditionalFormat;
using spreadsheet::ConditionalRule;
using spreadsheet::SpreadsheetError;

namespace {

// Column indexes in the order of the header labels set in the dialog's constructor.
enum Column { RuleColumn, FormatColumn, RangeColumn, StopColumn };

bool Overlap(const CellRange& a, const CellRange& b)
{
    // Bounds are inclusive, so rows 1 to 5 and rows 5 to 8 overlap on row 5; ranges that only
    // touch edge to edge, such as rows 1 to 4 and 5 to 8, do not.
    return a.firstRow <= b.lastRow && b.firstRow <= a.lastRow && a.firstColumn <= b.lastColumn && b.firstColumn <= a.lastColumn;
}

} // namespace

QString RangesText(const std::vector<CellRange>& ranges)
{
    // Joined by single spaces; an empty vector gives empty text.
    QStringList references;
    for (const CellRange& range : ranges)
        references << spreadsheet::RangeReference(range);
    return references.join(u' ');
}

std::vector<CellRange> ParseRanges(const QString& text)
{
    std::vector<CellRange> ranges;
    // Whitespace, commas and semicolons in any mix separate parts, so "A1:B5, D2" and "A1:B5;D2"
    // both give two ranges.
    static const QRegularExpression Separators(QStringLiteral("[\\s,;]+"));
    for (const QString& part : text.split(Separators, Qt::SkipEmptyParts)) {
        CellRange range;
        // The first part that is no range throws at once, so no ranges are returned for text with
        // any bad part.
        if (!spreadsheet::ParseRangeReference(part, range))
            throw SpreadsheetError(QObject::tr("\"%1\" is not a range of cells such as A1:B5.").arg(part));
        ranges.push_back(range);
    }
    // Text that is empty or only separators yields no parts and is refused here.
    if (ranges.empty())
        throw SpreadsheetError(QObject::tr("Enter the cells the rule applies to, such as A1:B5."));
    return ranges;
}

RuleList::RuleList(std::vector<ConditionalFormat> formats, const CellRange& selection)
    : m_formats(std::move(formats)), m_selection(selection)
{
}

std::vector<int> RuleList::shown() const
{
    std::vector<int> places;
    for (std::size_t i = 0; i < m_formats.size(); ++i) {
        const auto& ranges = m_formats[i].ranges;
        // In whole-sheet mode every rule is shown; otherwise a rule is shown when any one of its
        // ranges overlaps the selection.
        if (m_wholeSheet || std::any_of(ranges.begin(), ranges.end(), [&](const CellRange& r) { return Overlap(r, m_selection); }))
            places.push_back(int(i));
    }
    return places;
}

int RuleList::add(const ConditionalRule& rule)
{
    m_formats = spreadsheet::WithRule(std::move(m_formats), m_selection, rule);
    // showRules makes place 0 current if it is shown, or else the first shown rule.
    return 0;
}

void RuleList::setRule(int place, const ConditionalRule& rule)
{
    m_formats.at(std::size_t(place)).rule = rule;
}

void RuleList::remove(int place)
{
    // Later rules shift down one place, so the caller's showRules(place) lands on the rule that
    // followed the removed one.
    m_formats.erase(m_formats.begin() + place);
}

int RuleList::move(int place, int step)
{
    const std::vector<int> places = shown();
    // A place that is not shown, including -1 when no row is current, comes back unchanged.
    const auto at = std::find(places.begin(), places.end(), place);
    if (at == places.end())
        return place;
    // Steps among shown rules only: with shown places {1, 3, 4}, moving place 3 by -1 swaps it
    // with place 1 and returns 1, while the hidden rule at place 2 stays where it is.
    const qsizetype next = (at - places.begin()) + step;
    if (next < 0 || next >= qsizetype(places.size()))
        return place;
    const int other = places[std::size_t(next)];
    std::swap(m_formats.at(std::size_t(place)), m_formats.at(std::size_t(other)));
    return other;
}

void RuleList::setRanges(int place, const QString& text)
{
    m_formats.at(std::size_t(place)).ranges = ParseRanges(text);
}

void RuleList::setStopIfTrue(int place, bool stop)
{
    m_formats.at(std::size_t(place)).rule.stopIfTrue = stop;
}

// ---- The dialog ----------------------------------------------------------------------

TConditionalRulesFrm::TConditionalRulesFrm(RuleList rules, AskForRule askForRule, QWidget* parent)
    : QDialog(parent), m_rules(std::move(rules)), m_askForRule(std::move(askForRule)), m_scope(new QComboBox),
      m_list(new QTreeWidget), m_error(new QLabel)
{
    // Object names let the dialog's widgets be found by name.
    setObjectName(QStringLiteral("ConditionalRulesFrm"));
    setWindowTitle(tr("Conditional Formatting Rules Manager"));
    m_scope->addItems({tr("Current Selection"), tr("This Worksheet")});
    // Index 1 of the scope box is "This Worksheet", matching the list's whole-sheet flag.
    m_scope->setCurrentIndex(m_rules.showsWholeSheet() ? 1 : 0);
    m_list->setObjectName(QStringLiteral("Rules"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({tr("Rule (applied in order shown)"), tr("Format"), tr("Applies to"), tr("Stop If True")});
    m_list->header()->setSectionResizeMode(RuleColumn, QHeaderView::Stretch);
    // Only the cells a rule applies to are edited in place (double-click), the rule in its dialog.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_error->setObjectName(QStringLiteral("Error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #9C0006"));

    auto* scopeRow = new QHBoxLayout;
    scopeRow->addWidget(new QLabel(tr("Show formatting rules for:")));
    scopeRow->addWidget(m_scope);
    scopeRow->addStretch();
    auto* commands = new QHBoxLayout;
    const auto command = [&](const QString& caption, const std::function<void()>& run) {
        auto* button = new QPushButton(caption);
        // Keeps Enter from pressing a rule command, so it reaches the dialog's default button
        // instead.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, run);
        commands->addWidget(button);
        return button;
    };
    command(tr("&New Rule..."), [this] { newRule(); });
    QPushButton* edit = command(tr("&Edit Rule..."), [this] { editRule(); });
    QPushButton* remove = command(tr("&Delete Rule"), [this] {
        // With no current row, Delete does nothing.
        if (const int place = currentPlace(); place >= 0) {
            m_rules.remove(place);
            showRules(place);
        }
    });
    // When move changes nothing, the same place is shown current again; with no current row, -1
    // selects the first shown rule.
    QPushButton* up = command(tr("Move &Up"), [this] { showRules(m_rules.move(currentPlace(), -1)); });
    QPushButton* down = command(tr("Move Do&wn"), [this] { showRules(m_rules.move(currentPlace(), 1)); });
    commands->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(scopeRow);
    layout->addLayout(commands);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_error);
    layout->addWidget(buttons);

    // The current rule stays current if it is still shown in the new scope, else the first shown
    // rule becomes current.
    connect(m_scope, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_rules.showWholeSheet(index == 1);
        showRules(currentPlace());
    });
    connect(m_list, &QTreeWidget::itemChanged, this, &TConditionalRulesFrm::changed);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        // Double-clicking the range column starts inline editing of the range text; any other
        // column opens the rule dialog.
        if (column == RangeColumn)
            m_list->editItem(item, RangeColumn);
        else
            editRule();
    });
    // Commands on a rule need one.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this, edit, remove, up, down](QTreeWidgetItem* current) {
        // Rules of type Other can be deleted and moved but not opened in the rule dialog.
        const bool editable = current && m_rules.formats()[std::size_t(currentPlace())].rule.type != spreadsheet::ConditionalType::Other;
        edit->setEnabled(editable);
        for (QPushButton* button : {remove, up, down})
            button->setEnabled(current);
    });
    // Place 0 or the first shown rule starts current, which also sets the buttons' enabled state
    // through currentItemChanged.
    showRules(0);
    resize(640, 320);
}

std::optional<std::vector<ConditionalFormat>> TConditionalRulesFrm::Ask(const std::vector<ConditionalFormat>& formats,
                                                                       const CellRange& selection,
                                                                       const AskForRule& askForRule, QWidget* parent)
{
    TConditionalRulesFrm dialog(RuleList(formats, selection), askForRule, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.rules().formats();
}

void TConditionalRulesFrm::showRules(int place)
{
    // Set so the itemChanged signals raised by building the rows (check states, texts) are ignored
    // by changed().
    m_filling = true;
    m_list->clear();
    QTreeWidgetItem* current = nullptr;
    for (const int shown : m_rules.shown()) {
        const ConditionalFormat& format = m_rules.formats()[std::size_t(shown)];
        auto* item = new QTreeWidgetItem(m_list, {spreadsheet::DescribeRule(format.rule), {}, RangesText(format.ranges)});
        // The rule's index into formats() rides on the row; currentPlace and changed read it back.
        item->setData(RuleColumn, Qt::UserRole, shown);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        item->setCheckState(StopColumn, format.rule.stopIfTrue ? Qt::Checked : Qt::Unchecked);
        // Rules without a format leave the Format column blank; rules with one show sample text in
        // its font colour, fill, bold and italic.
        if (const auto& look = format.rule.format) {
            item->setText(FormatColumn, tr("AaBbCcYyZz"));
            if (look->fontColor.isValid())
                item->setForeground(FormatColumn, look->fontColor);
            if (look->fill.isValid())
                item->setBackground(FormatColumn, look->fill);
            QFont font = m_list->font();
            font.setBold(look->bold);
            font.setItalic(look->italic);
            item->setFont(FormatColumn, font);
        }
        // The first row becomes current unless the row for `place` comes later.
        if (shown == place || !current)
            current = item;
    }
    m_list->setCurrentItem(current);
    // Sent by hand so the command buttons are disabled when the list is empty.
    if (!current)
        emit m_list->currentItemChanged(nullptr, nullptr);
    m_filling = false;
}

int TConditionalRulesFrm::currentPlace() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    // Returns -1 when no row is current, which editRule and the Delete command treat as nothing to
    // do.
    return item ? item->data(RuleColumn, Qt::UserRole).toInt() : -1;
}

void TConditionalRulesFrm::newRule()
{
    tryEdit([this] {
        // A cancelled rule dialog (nullopt) leaves the list unchanged.
        if (const std::optional<ConditionalRule> rule = m_askForRule(NewRuleStart(), false))
            showRules(m_rules.add(*rule));
    });
}

void TConditionalRulesFrm::editRule()
{
    const int place = currentPlace();
    // Returns at once when no row is current.
    if (place < 0)
        return;
    tryEdit([this, place] {
        // The dialog starts from the rule's current settings, with `editing` true.
        if (const std::optional<ConditionalRule> rule = m_askForRule(m_rules.formats()[std::size_t(place)].rule, true)) {
            m_rules.setRule(place, *rule);
            showRules(place);
        }
    });
}

void TConditionalRulesFrm::changed(QTreeWidgetItem* item, int column)
{
    // Changes made while listing, or while restoring text below, are not user edits.
    if (m_filling)
        return;
    const int place = item->data(RuleColumn, Qt::UserRole).toInt();
    // Captures by reference are safe here because tryEdit runs the lambda before returning.
    tryEdit([&] {
        if (column == StopColumn)
            m_rules.setStopIfTrue(place, item->checkState(StopColumn) == Qt::Checked);
        else if (column == RangeColumn) {
            try {
                m_rules.setRanges(place, item->text(RangeColumn));
            } catch (const SpreadsheetError&) {
                // The list keeps showing the rule's cells as they are.
                m_filling = true;
                item->setText(RangeColumn, RangesText(m_rules.formats()[std::size_t(place)].ranges));
                m_filling = false;
                throw;
            }
            // A rule moved off the selection leaves the list of the selection's rules.
            QMetaObject::invokeMethod(this, [this, place] { showRules(place); }, Qt::QueuedConnection);
        }
    });
}

void TConditionalRulesFrm::tryEdit(const std::function<void()>& edit)
{
    // Clears any earlier message, so a message stays only while the last edit failed.
    m_error->clear();
    try {
        // Only SpreadsheetError is caught; any other exception leaves this method.
        edit();
    } catch (const SpreadsheetError& error) {
        m_error->setText(error.message());
    }
}
