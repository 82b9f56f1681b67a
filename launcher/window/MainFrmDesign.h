#pragma once

#include "launcher/window/DockLayout.h"

#include <QMargins>
#include <QRect>
#include <QSize>

#include <vector>

// Design values of the main window: its caption and size, and every control with its
// name, kind, parent, placement and fixed properties, in creation order (which is also
// the docking order within a parent and the stacking order: later controls lie above).
inline constexpr char kMainFrmCaption[] = "Zunvy Lumora";
inline constexpr QSize kMainFrmClientSize{1020, 700};
// The window font's design size; its face comes from the package.
inline constexpr int kMainFrmFontPointSize = 8;

enum class ControlKind {
    Panel,       // a plain container
    Label,       // one line of text
    Image,       // a picture
    ScrollBox,   // a vertically scrolling container
    PageControl, // the page stack; its pages are the Page controls that follow it
    Page,        // one page of the page stack
    SpeedButton, // a flat picture button
    BitBtn,      // a push button
    ToolBar,     // a tool bar holding one tool button (named in `buttonName`)
    HtmlLabel,   // rich text with links
    Bevel,       // a lowered frame line
    ValueList,   // the two-column settings table
    PdfViewer,   // the PDF viewer with its navigation pane
    FormulaBar,  // the active cell's content above a sheet
    SpreadSheet, // a workbook's sheet
};

// Property flags of a control.
enum ControlFlag : unsigned {
    Hidden = 1u << 0,         // hidden until the program shows it
    Disabled = 1u << 1,       // disabled until the program enables it
    Opaque = 1u << 2,         // paints its own background colour
    HandCursor = 1u << 3,     // the pointing-hand cursor
    CentreH = 1u << 4,        // text or picture centred horizontally
    CentreV = 1u << 5,        // text or picture centred vertically
    AlignRight = 1u << 6,     // text right-aligned
    Ellipsis = 1u << 7,       // text cut with an ellipsis at the end when too long
    AutoSize = 1u << 8,       // sized to its text when it is created
    RightToLeft = 1u << 9,    // right-to-left reading order
    TahomaBold8 = 1u << 10,   // its own bold 8-point "Tahoma" font
    RedOnYellow = 1u << 11,   // the "Outdated" marker: yellow text on red
    FlatButtons = 1u << 12,   // a tool bar with flat buttons
    Tahoma8 = 1u << 13,       // its own regular 8-point "Tahoma" font
};

struct ControlDesign {
    const char* name;
    ControlKind kind;
    const char* parent; // "" for the window itself
    Dock dock = Dock::None;
    int extent = 0;     // height when docked top or bottom, width when docked left or right
    QMargins margins{}; // left, top, right, bottom
    QRect rect{};       // design rectangle of a control placed freely (Dock::None)
    Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge;
    unsigned flags = 0;
    const char* text = "";
    const char* buttonName = ""; // tool bars: the one button's name
    int picture = 0;             // tool bars: the button's entry in the button image list
};

// Design size of the containers with freely placed children anchored to their right or
// bottom edge, which keep their distance to that edge.
QSize DesignSizeOf(const char* containerName);

const std::vector<ControlDesign>& MainFrmControls();
