#pragma once

class QString;
class QWidget;

namespace korvale {

// What screen readers see of the window beyond what the standard widgets
// give: containers list only the children that are shown, pure decoration is
// left out, the volume bar is a slider with a value, and the status line is a
// status bar whose changes are announced. Installed once, before the first
// window is made, so that no widget's description is cached without it.
void InstallWindowAccessibility();

// Leaves `widget` off the accessibility tree: a picture that only decorates,
// or a second layer painted under another control.
void KeepOffAccessibilityTree(QWidget& widget);

// Makes `label` the window's status line for screen readers.
void MarkAsStatusLine(QWidget& label);

// What a screen reader reads for the listening clock showing `digits`:
// one label, "已收听 00:01:23".
[[nodiscard]] QString ClockAccessibleName(const QString& digits);

// Tells screen readers that the children shown in `container` changed.
void AnnounceChildrenChanged(QWidget& container);

}  // namespace korvale
