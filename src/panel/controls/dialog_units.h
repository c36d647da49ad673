#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace t6::panel {

// The side dialogs are laid out in dialog units, the units their layouts are drawn in; a unit is a
// quarter of the font's average character width across and an eighth of its height down, so a
// layout keeps its proportions with whatever font the desktop supplies.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int X(int units) const;
  int Y(int units) const;
  QSize Size(int width, int height) const;
  QRect Rect(int x, int y, int width, int height) const;

 private:
  int baseWidth_;
  int baseHeight_;
};

// Gives `dialog` the desktop's font at `points` and the units it is then laid out in.
DialogUnits UseDialogFont(QWidget& dialog, int points);

}  // namespace t6::panel
