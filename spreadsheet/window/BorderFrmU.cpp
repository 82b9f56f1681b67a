/*
 * Turns a selection's borders into a BorderChoice and back, and runs the dialog that edits one.
 * ChoiceOfBorders reads a choice from the range's two corner cells. TBorderFrm::Ask shows that
 * choice modally, and ApplyBorderChoice gives the Border one cell gets from a choice, depending on
 * which edges of the range the cell lies on. In the dialog, each toggle and the style and colour
 * controls write straight into m_choice and call showChoice. showChoice syncs every widget back
 * from m_choice and redraws a two-by-two preview through the same ApplyBorderChoice.
 */
#include "spreadsheet/window/BorderFrmU.h"

#include "spreadsheet/view/CellPainting.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using spreadsheet::Border;
using spreadsheet::BorderLine;
using spreadsheet::CellRange;
using spreadsheet::RangeEdges;

// Each pair is a style's name in the file, stored as the combo box's item data, and its translated
// caption; the first entry, thin, is where the style box falls back for a name not listed here.
const std::vector<std::pair<QString, QString>>& BorderStyles()
{
    // Built once, on the first call, so the captions are translated with whatever language is
    // loaded at that moment.
    static const std::vector<std::pair<QString, QString>> Styles = {
        {QStringLiteral("thin"), QObject::tr("Thin")},
        {QStringLiteral("medium"), QObject::tr("Medium")},
        {QStringLiteral("thick"), QObject::tr("Thick")},
        {QStringLiteral("double"), QObject::tr("Double")},
        {QStringLiteral("hair"), QObject::tr("Hair")},
        {QStringLiteral("dotted"), QObject::tr("Dotted")},
        {QStringLiteral("dashed"), QObject::tr("Dashed")},
        {QStringLiteral("mediumDashed"), QObject::tr("Medium Dashed")},
        {QStringLiteral("dashDot"), QObject::tr("Dash Dot")},
        {QStringLiteral("mediumDashDot"), QObject::tr("Medium Dash Dot")},
        {QStringLiteral("dashDotDot"), QObject::tr("Dash Dot Dot")},
        {QStringLiteral("mediumDashDotDot"), QObject::tr("Medium Dash Dot Dot")},
        {QStringLiteral("slantDashDot"), QObject::tr("Slanted Dash Dot")}};
    return Styles;
}

BorderChoice ChoiceOfBorders(const spreadsheet::Workbook& workbook, int sheet, const CellRange& range)
{
    // Only the two corner cells are read: the top-left gives the top, left, inner and diagonal
    // edges, the bottom-right gives the bottom and right ones; for a single cell both are the same
    // cell.
    const Border first = workbook.formatParts(sheet, range.firstRow, range.firstColumn).border;
    const Border last = workbook.formatParts(sheet, range.lastRow, range.lastColumn).border;
    BorderChoice choice;
    choice.top = !first.top.style.isEmpty();
    choice.left = !first.left.style.isEmpty();
    choice.bottom = !last.bottom.style.isEmpty();
    choice.right = !last.right.style.isEmpty();
    // An inner edge counts only when the range has more than one row (or column), and then the
    // first cell's bottom (right) side stands for all inner lines: A1:A3 with a thin bottom on A1
    // turns insideHorizontal on, A1 alone never does.
    choice.insideHorizontal = range.lastRow > range.firstRow && !first.bottom.style.isEmpty();
    choice.insideVertical = range.lastColumn > range.firstColumn && !first.right.style.isEmpty();
    choice.diagonalUp = first.diagonalUp;
    choice.diagonalDown = first.diagonalDown;
    // The line is the first set side in this order; with none set, choice.line keeps its default,
    // thin with no colour.
    for (const BorderLine& line : {first.top, first.left, last.bottom, last.right, first.bottom, first.right, first.diagonal}) {
        if (!line.style.isEmpty()) {
            choice.line = line;
            break;
        }
    }
    return choice;
}

BorderChoice WithPreset(BorderChoice choice, BorderPreset preset)
{
    switch (preset) {
    // Rebuilt from the line alone, so all eight flags, diagonals included, go off while the style
    // and colour stay.
    case BorderPreset::None: return BorderChoice{choice.line};
    // Outline and Inside add their edges to those already on and leave the rest as they were.
    case BorderPreset::Outline: choice.top = choice.bottom = choice.left = choice.right = true; break;
    case BorderPreset::Inside: choice.insideHorizontal = choice.insideVertical = true; break;
    }
    return choice;
}

void ApplyBorderChoice(const BorderChoice& choice, Border& border, const RangeEdges& edges)
{
    // A side that is on gets the whole line, style and colour; one that is off is cleared,
    // replacing whatever border the cell had there.
    const auto set = [&](BorderLine& side, bool on) { side = on ? choice.line : BorderLine{}; };
    set(border.top, edges.top ? choice.top : choice.insideHorizontal);
    set(border.bottom, edges.bottom ? choice.bottom : choice.insideHorizontal);
    set(border.left, edges.left ? choice.left : choice.insideVertical);
    set(border.right, edges.right ? choice.right : choice.insideVertical);
    set(border.diagonal, choice.diagonalUp || choice.diagonalDown);
    border.diagonalUp = choice.diagonalUp;
    border.diagonalDown = choice.diagonalDown;
}

TBorderFrm::TBorderFrm(const BorderChoice& start, std::function<QColor(const QColor&)> askForColor, QWidget* parent)
    : QDialog(parent), m_askForColor(std::move(askForColor)), m_style(new QComboBox), m_color(new QToolButton),
      m_preview(new QLabel)
{
    setObjectName(QStringLiteral("BorderFrm"));
    setWindowTitle(tr("Format Cells - Border"));
    // The file's style name goes in as item data, and both showChoice and the style handler look
    // the style up by that name, not by caption.
    for (const auto& [name, caption] : BorderStyles())
        m_style->addItem(caption, name);
    m_color->setText(tr("Color..."));
    m_color->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_preview->setObjectName(QStringLiteral("Preview"));

    auto* line = new QGroupBox(tr("Line"));
    auto* lineColumn = new QVBoxLayout(line);
    lineColumn->addWidget(new QLabel(tr("Style:")));
    lineColumn->addWidget(m_style);
    lineColumn->addWidget(new QLabel(tr("Color:")));
    lineColumn->addWidget(m_color);
    lineColumn->addStretch();

    auto* presets = new QHBoxLayout;
    for (const auto& [preset, caption] : {std::pair{BorderPreset::None, tr("&None")}, {BorderPreset::Outline, tr("&Outline")},
                                          {BorderPreset::Inside, tr("&Inside")}}) {
        auto* button = new QPushButton(caption);
        // With auto-default off, pressing Enter while a preset button has focus does not apply
        // that preset.
        button->setAutoDefault(false);
        // Presets start from the current m_choice, so Outline and Inside add to the edges already
        // on; the preset is copied into the lambda.
        connect(button, &QPushButton::clicked, this, [this, preset = preset] { setChoice(WithPreset(m_choice, preset)); });
        presets->addWidget(button);
    }
    presets->addStretch();
    // The edges' toggles around the preview, where the edges lie.
    auto* edges = new QGridLayout;
    // `member` points at the BorderChoice flag the button stands for; the toggled handler writes
    // that flag through it, and showChoice reads it back through m_edges.
    const auto edge = [&](const QString& caption, bool BorderChoice::*member, int row, int column) {
        auto* button = new QToolButton;
        button->setText(caption);
        button->setCheckable(true);
        connect(button, &QToolButton::toggled, this, [this, member](bool on) {
            m_choice.*member = on;
            showChoice();
        });
        m_edges.emplace_back(button, member);
        edges->addWidget(button, row, column, Qt::AlignCenter);
    };
    // Each toggle sits where its edge lies around the preview, which spans rows 1 to 3 of the
    // middle column: Top above it, Bottom below, the side, inner and diagonal toggles to its left
    // and right.
    edge(tr("Top"), &BorderChoice::top, 0, 1);
    edge(tr("Left"), &BorderChoice::left, 1, 0);
    edge(tr("Right"), &BorderChoice::right, 1, 2);
    edge(tr("Inside Horizontal"), &BorderChoice::insideHorizontal, 2, 0);
    edge(tr("Inside Vertical"), &BorderChoice::insideVertical, 2, 2);
    edge(tr("Diagonal Up"), &BorderChoice::diagonalUp, 3, 0);
    edge(tr("Diagonal Down"), &BorderChoice::diagonalDown, 3, 2);
    edge(tr("Bottom"), &BorderChoice::bottom, 4, 1);
    edges->addWidget(m_preview, 1, 1, 3, 1, Qt::AlignCenter);
    auto* border = new QGroupBox(tr("Border"));
    auto* borderColumn = new QVBoxLayout(border);
    borderColumn->addWidget(new QLabel(tr("Presets:")));
    borderColumn->addLayout(presets);
    borderColumn->addLayout(edges);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(line);
    row->addWidget(border, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // activated fires only on a user's pick, not when showChoice sets the index, so syncing the
    // box does not write back into m_choice.
    connect(m_style, &QComboBox::activated, this, [this] {
        m_choice.line.style = m_style->currentData().toString();
        showChoice();
    });
    connect(m_color, &QToolButton::clicked, this, [this] {
        // An invalid colour means the colour dialog was cancelled, and the line keeps its colour;
        // showChoice runs either way.
        const QColor color = m_askForColor(m_choice.line.color);
        if (color.isValid())
            m_choice.line.color = color;
        showChoice();
    });
    // Filling the widgets comes last, once every handler is connected and m_edges is complete, so
    // every toggle gets its state.
    setChoice(start);
}

std::optional<BorderChoice> TBorderFrm::Ask(const BorderChoice& start, const std::function<QColor(const QColor&)>& askForColor,
                                            QWidget* parent)
{
    // The dialog lives on the stack for exec's modal loop; only an accepted dialog yields its
    // choice.
    TBorderFrm dialog(start, askForColor, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

void TBorderFrm::setChoice(const BorderChoice& choice)
{
    m_choice = choice;
    showChoice();
}

void TBorderFrm::showChoice()
{
    const BorderChoice choice = m_choice;   // toggling a button writes into m_choice
    // A style name not in BorderStyles makes findData return -1, which shows as the first entry,
    // Thin, while m_choice keeps the unlisted name until the user picks another.
    m_style->setCurrentIndex(std::max(0, m_style->findData(choice.line.style)));
    for (const auto& [button, member] : m_edges) {
        // Blocking the toggled signal keeps setChecked from writing the flag back and calling
        // showChoice again once per button.
        const QSignalBlocker blocker(button);
        button->setChecked(choice.*member);
    }
    QPixmap swatch(16, 12);
    // A line with no valid colour shows as black.
    swatch.fill(choice.line.color.isValid() ? choice.line.color : QColor(Qt::black));
    m_color->setIcon(QIcon(swatch));

    // Two by two cells, each with its border after the choice.
    constexpr int kCell = 48, kMargin = 6;
    // 108 pixels square: two 48-pixel cells inside a 6-pixel margin, so the gray grid lines fall
    // at 6, 54 and 102 on each axis.
    QPixmap preview(2 * kCell + 2 * kMargin, 2 * kCell + 2 * kMargin);
    preview.fill(Qt::white);
    QPainter painter(&preview);
    painter.setPen(QColor(0xD4, 0xD4, 0xD4));
    for (int i = 0; i <= 2; ++i) {
        painter.drawLine(kMargin, kMargin + i * kCell, kMargin + 2 * kCell, kMargin + i * kCell);
        painter.drawLine(kMargin + i * kCell, kMargin, kMargin + i * kCell, kMargin + 2 * kCell);
    }
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            Border border;
            // Each preview cell is told which edges of the 2x2 block it lies on, so the four cells
            // show outer and inner edges as ApplyBorderChoice sets them on a real 2x2 range.
            ApplyBorderChoice(choice, border, {row == 0, row == 1, column == 0, column == 1});
            // Inside edges are drawn once, by the cell above and left of them.
            if (row == 1)
                border.top = {};
            if (column == 1)
                border.left = {};
            // The rectangle is one pixel wider and taller than a cell, so its right and bottom
            // sides land on the grid line it shares with the next cell.
            spreadsheet::DrawBorders(painter, border, QRect(kMargin + column * kCell, kMargin + row * kCell, kCell + 1, kCell + 1));
        }
    }
    // The painter must be finished with the pixmap before the pixmap goes to the label.
    painter.end();
    m_preview->setPixmap(preview);
}
