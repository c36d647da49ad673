#pragma once

#include <QDialog>

namespace t6 {
struct CardTexts;
}

namespace t6::panel {

// Shows what the connected card reported about itself: name, model, firmware and hardware
// version, serial number, as the card's state has them in UTF-8. With no card the five fields are
// empty.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(const t6::CardTexts* identity, QWidget* parent = nullptr);
};

}  // namespace t6::panel
