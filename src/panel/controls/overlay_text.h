#pragma once

#include <QLabel>

class QPaintEvent;

namespace t6::panel {

// A line of text laid over another control (the progress bar) with no background of its own: black,
// as on the light desktops it was drawn for, or the palette's text colour where black would not
// read on the control beneath.
class OverlayText : public QLabel {
  Q_OBJECT

 public:
  explicit OverlayText(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor TextColour() const;
};

}  // namespace t6::panel
