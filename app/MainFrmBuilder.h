#pragma once

class QWidget;
class DockLayout;

// Creates the main window's controls from their design (resources/MainFrmDesign), each
// with its design name as object name, so the program finds them by name.
void BuildMainFrmControls(QWidget* window);

// The docking layout that places the children of `container` (its content widget for
// the bot list's scroll box).
DockLayout* DockLayoutOf(QWidget* container);

// The widget that holds a container's children: the scroll box's content widget, or
// the container itself.
QWidget* ChildHost(QWidget* container);
