#pragma once

#include <QDialog>

#include <functional>

class QComboBox;

namespace t6::panel {

class DialogUnits;

// Picks another host effect for one of the four effect buttons, with a preview on the card.
class EffectChooser : public QDialog {
  Q_OBJECT

 public:
  // effectNumber: the button's current effect, 1..36 (anything else starts at the first effect);
  // buttonIndex: 0..3 for left, top, right, bottom (anything else counts as left). `preview` is
  // handed the list index (0..35) to play, synchronously.
  EffectChooser(int effectNumber, int buttonIndex, std::function<void(int index)> preview, QWidget* parent = nullptr);

  // The chosen list index 0..35: the effect number less one.
  int ChosenIndex() const { return selection_; }

 private:
  void Preview();
  void BuildControls(int buttonIndex);
  void BuildList(const DialogUnits& units);

  std::function<void(int)> preview_;
  QComboBox* list_ = nullptr;
  int selection_ = 0;
  bool editFinishing_ = false;
};

}  // namespace t6::panel
