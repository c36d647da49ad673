#pragma once

#include <QAbstractButton>

class QPaintEvent;
class QResizeEvent;

namespace t6::panel {

// A button that is the ellipse filling its rectangle: only that area is drawn and only that area
// takes the mouse, so the corners belong to whatever lies beneath.
class RoundButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit RoundButton(QWidget* parent = nullptr);

 protected:
  bool hitButton(const QPoint& position) const override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace t6::panel
