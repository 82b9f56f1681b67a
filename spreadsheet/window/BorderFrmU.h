#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QToolButton;

// The More Borders dialog: one line, and the edges of the selection that get it.

// The edges of the selection the dialog sets: each one on (it gets the line) or off (it
// gets none). Inside edges lie between the selection's cells.
struct BorderChoice {
    spreadsheet::BorderLine line{QStringLiteral("thin"), {}};
    bool top = false, bottom = false, left = false, right = false;
    bool insideHorizontal = false, insideVertical = false;
    bool diagonalUp = false, diagonalDown = false;
    bool operator==(const BorderChoice&) const = default;
};

enum class BorderPreset { None, Outline, Inside };

// The line styles of the file, as it names them and as users read them.
const std::vector<std::pair<QString, QString>>& BorderStyles();
// What the borders of `range` choose: the edges its corner cells have, the first line
// found among them (thin when none).
BorderChoice ChoiceOfBorders(const spreadsheet::Workbook& workbook, int sheet, const spreadsheet::CellRange& range);
// None turns every edge off, Outline turns the outer ones on, Inside the inner ones.
BorderChoice WithPreset(BorderChoice choice, BorderPreset preset);
// The border of a cell of the selection, lying on `edges` of it, after the choice.
void ApplyBorderChoice(const BorderChoice& choice, spreadsheet::Border& border, const spreadsheet::RangeEdges& edges);

class TBorderFrm final : public QDialog {
    Q_OBJECT

public:
    // `askForColor` asks for the line's colour, starting from the current one (invalid:
    // cancelled).
    TBorderFrm(const BorderChoice& start, std::function<QColor(const QColor&)> askForColor, QWidget* parent = nullptr);

    // The choice of the dialog; none when the user cancels.
    static std::optional<BorderChoice> Ask(const BorderChoice& start, const std::function<QColor(const QColor&)>& askForColor,
                                           QWidget* parent);

    BorderChoice choice() const { return m_choice; }
    void setChoice(const BorderChoice& choice);

private:
    void showChoice();

    BorderChoice m_choice;
    std::function<QColor(const QColor&)> m_askForColor;
    QComboBox* m_style;
    QToolButton* m_color;
    std::vector<std::pair<QToolButton*, bool BorderChoice::*>> m_edges;
    QLabel* m_preview;
};
