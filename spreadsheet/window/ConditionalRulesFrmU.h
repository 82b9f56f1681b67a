#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The Manage Rules dialog of conditional formatting: a sheet's rules by priority, to add,
// edit, delete and reorder, and to change the cells they apply to.

// "A1:B5 D2" for the cells of a rule, and back. Parsing raises a SpreadsheetError that
// names the part that is no range of cells.
QString RangesText(const std::vector<spreadsheet::CellRange>& ranges);
std::vector<spreadsheet::CellRange> ParseRanges(const QString& text);

// A sheet's rules as the dialog edits them: all of them, by priority, of which it shows
// those on cells of the selection, or all of them. Places are indexes into formats().
class RuleList {
public:
    RuleList(std::vector<spreadsheet::ConditionalFormat> formats, const spreadsheet::CellRange& selection);

    const std::vector<spreadsheet::ConditionalFormat>& formats() const { return m_formats; }
    void showWholeSheet(bool wholeSheet) { m_wholeSheet = wholeSheet; }
    bool showsWholeSheet() const { return m_wholeSheet; }
    // The places of the rules shown, by priority.
    std::vector<int> shown() const;

    // Adds a rule on the selection, of the highest priority; returns its place.
    int add(const spreadsheet::ConditionalRule& rule);
    void setRule(int place, const spreadsheet::ConditionalRule& rule);
    void remove(int place);
    // Swaps the rule's priority with the shown rule before it (`step` -1) or after it (1);
    // returns its new place, the same at either end.
    int move(int place, int step);
    // Raises a SpreadsheetError, changing nothing, for text ParseRanges does not take.
    void setRanges(int place, const QString& text);
    void setStopIfTrue(int place, bool stop);

private:
    std::vector<spreadsheet::ConditionalFormat> m_formats;
    spreadsheet::CellRange m_selection;
    bool m_wholeSheet = false;
};

class TConditionalRulesFrm final : public QDialog {
    Q_OBJECT

public:
    // Asks for a rule for New Rule (`editing` false) and Edit Rule, starting from `start`.
    using AskForRule = std::function<std::optional<spreadsheet::ConditionalRule>(const spreadsheet::ConditionalRule& start,
                                                                                 bool editing)>;

    TConditionalRulesFrm(RuleList rules, AskForRule askForRule, QWidget* parent = nullptr);

    // The rules after the dialog, by priority; none when the user cancels.
    static std::optional<std::vector<spreadsheet::ConditionalFormat>> Ask(
        const std::vector<spreadsheet::ConditionalFormat>& formats, const spreadsheet::CellRange& selection,
        const AskForRule& askForRule, QWidget* parent);

    const RuleList& rules() const { return m_rules; }

private:
    // Lists the shown rules, the one at `place` current.
    void showRules(int place);
    // The place of the current rule; -1 when there is none.
    int currentPlace() const;
    void newRule();
    void editRule();
    void changed(QTreeWidgetItem* item, int column);
    // Runs an edit of the rules, telling in the dialog why it failed.
    void tryEdit(const std::function<void()>& edit);

    RuleList m_rules;
    AskForRule m_askForRule;
    QComboBox* m_scope;
    QTreeWidget* m_list;
    QLabel* m_error;
    bool m_filling = false;   // changes made while listing are no edits
};
