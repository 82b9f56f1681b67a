#pragma once

class QWidget;
class DockLayout;

// Creates the main window's controls from their design (MainFrmDesign), each
// with its design name as object name, so the program finds them by name.
void BuildMainFrmControls(QWidget* window);

// Puts `control` in the place of the design control `name`, with the design's flags and
// name. The builder leaves such a place empty where the control comes from a module of
// the program: it is made when its page is first used.
void PlaceOnDemandControl(QWidget* window, QWidget* control, const char* name);

// The docking layout that places the children of `container` (its content widget for
// the bot list's scroll box).
DockLayout* DockLayoutOf(QWidget* container);

// The widget that holds a container's children: the scroll box's content widget, or
// the container itself.
QWidget* ChildHost(QWidget* container);
