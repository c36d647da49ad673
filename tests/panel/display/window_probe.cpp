// The panel's window against a virtual card on whatever display Qt is given (Wayland, X11), shown
// until the card's settings and battery are in, and told on standard output line by line for a test to compare
// across displays and scales:
//   screen - X Y W H           the free area of the screen the window opened on
//   window - X Y W H           the window with its frame
//   control NAME X Y W H       each named control, on the page that holds them all
//   cut NAME                   a control whose caption is wider or taller than the control
//   broken NAME                a round button whose outline has gaps, as a mask cut into it draws
//   offcentre NAME             a round button whose caption is not at its middle
//   grab - 0 0 W H             the window's own grab, in the screen's pixels
//   dialog NAME 0 0 W H        a dialog opened over the window, then closed
// Usage: t6_window_probe FOLDER [GRAB.png]
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "panel/card/panel_card.h"
#include "panel/controls/about_box.h"
#include "panel/controls/effect_chooser.h"
#include "panel/controls/round_button.h"
#include "panel/support/socket_card.h"
#include "panel/window/panel_window.h"
#include "support/hid_card_socket.h"

namespace {

using t6::test::kHangLimitMs;

class Silent final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view) override {}
};

bool WaitUntil(const std::function<bool()>& holds) {
  QElapsedTimer clock;
  clock.start();
  while (!holds()) {
    if (clock.elapsed() > kHangLimitMs) return false;
    QTest::qWait(5);
  }
  return true;
}

void Say(const char* kind, const QString& name, const QRect& rect) {
  std::printf("%s %s %d %d %d %d\n", kind, name.toUtf8().constData(), rect.x(), rect.y(), rect.width(), rect.height());
}

// A label's one line wider or taller than the label; a check box, radio button or push button
// narrower than the style says its box and caption need, or lower than a line of its font.
bool CaptionCut(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->text().isEmpty() || label->wordWrap() || label->text().contains(QLatin1Char('\n'))) return false;
    const QSize needed = control.fontMetrics().size(Qt::TextShowMnemonic, label->text());
    return needed.width() > label->contentsRect().width() || needed.height() > label->contentsRect().height();
  }
  const auto* button = qobject_cast<const QAbstractButton*>(&control);
  if (button == nullptr || button->text().isEmpty() || qobject_cast<const t6::panel::RoundButton*>(button)) return false;
  return button->sizeHint().width() > button->width() || button->fontMetrics().height() > button->height();
}

// Whether the pixel at `at` or one beside it has the outline's lavender: an antialiased line one
// pixel thin may fall between the points a ray passes.
bool LavenderNear(const QImage& image, QPoint at) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint near = at + QPoint(dx, dy);
      if (!image.rect().contains(near)) continue;
      const QColor colour = image.pixelColor(near);
      if (colour.blue() - colour.red() >= 6) return true;
    }
  }
  return false;
}

// Along each ray from the middle, the outer fifth of the ellipse holds the outline, whatever the
// screen's scale.
bool OutlineWhole(const QImage& image) {
  const double a = image.width() / 2.0;
  const double b = image.height() / 2.0;
  for (int degrees = 0; degrees < 360; degrees += 3) {
    const double angle = degrees * M_PI / 180;
    bool found = false;
    for (double share = 0.8; share <= 1.0 && !found; share += 0.01) {
      found = LavenderNear(image, QPoint(static_cast<int>(a + std::cos(angle) * a * share),
                                         static_cast<int>(b + std::sin(angle) * b * share)));
    }
    if (!found) return false;
  }
  return true;
}

// The dark pixels of the caption, centred within a pixel of the screen's scale.
bool CaptionCentred(const QImage& image, double scale) {
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    }
  }
  const QPointF off = QRectF(ink).center() - QRectF(image.rect()).center();
  return !ink.isEmpty() && std::abs(off.x()) <= 1.5 * scale && std::abs(off.y()) <= 1.5 * scale;
}

void TellRoundButton(t6::panel::RoundButton& button) {
  const QImage image = button.grab().toImage();
  const QByteArray name = button.objectName().toUtf8();
  if (!OutlineWhole(image)) std::printf("broken %s\n", name.constData());
  if (!CaptionCentred(image, button.devicePixelRatioF())) std::printf("offcentre %s\n", name.constData());
}

void TellControls(const QWidget& page) {
  std::map<QString, const QWidget*> named;
  for (const QWidget* control : page.findChildren<QWidget*>()) {
    if (!control->objectName().isEmpty() && control->isVisibleTo(&page)) named[control->objectName()] = control;
  }
  for (const auto& [name, control] : named) {
    Say("control", name, QRect(control->mapTo(&page, QPoint(0, 0)), control->size()));
    if (CaptionCut(*control)) std::printf("cut %s\n", name.toUtf8().constData());
    if (auto* round = qobject_cast<t6::panel::RoundButton*>(const_cast<QWidget*>(control))) TellRoundButton(*round);
  }
}

// Each dialog the window opens, shown over it until it is drawn, then closed.
void OpenAndClose(QDialog& dialog) {
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return;
  Say("dialog", dialog.metaObject()->className(), QRect(QPoint(0, 0), dialog.size()));
  dialog.close();
}

void TellDialogs(t6::panel::PanelWindow& window) {
  t6::panel::AboutBox about(&window.State().identity, &window);
  OpenAndClose(about);
  t6::panel::EffectChooser chooser(1, 0, [](int) {}, &window);
  OpenAndClose(chooser);
  QMessageBox prompt(QMessageBox::Question, QStringLiteral("t6"), QStringLiteral("?"), QMessageBox::Ok | QMessageBox::Cancel,
                     &window);
  OpenAndClose(prompt);
}

int Probe(const std::string& folder, const QString& grabPath) {
  // The battery as the card reports it, so that the window is as a user sees it.
  t6::sim::CardConfig config;
  config.batteryInterval = std::chrono::milliseconds(100);
  t6::test::SocketCard card(folder + "/card", config);
  Silent trace;
  t6::panel::CardSettings settings;
  settings.deviceAddress = card.Address();
  settings.serviceUrl = "http://127.0.0.1:9/absent";
  settings.trace = &trace;
  t6::panel::PanelCard panelCard(settings);
  panelCard.Start();
  t6::panel::PanelWindow window(panelCard, t6::panel::PanelSettings{false, &trace});
  window.Start();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window) || !WaitUntil([&window] { return window.State().batteryVolts.has_value(); })) return 1;
  QTest::qWait(100);
  const auto* scroller = window.findChild<QScrollArea*>(QStringLiteral("scroller"));
  Say("screen", QStringLiteral("-"), window.screen()->availableGeometry());
  Say("window", QStringLiteral("-"), window.frameGeometry());
  TellControls(*scroller->widget());
  const QPixmap grab = window.grab();
  Say("grab", QStringLiteral("-"), QRect(0, 0, grab.width(), grab.height()));
  if (!grabPath.isEmpty()) grab.save(grabPath);
  TellDialogs(window);
  window.Stop();
  panelCard.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) return 2;
  return Probe(argv[1], argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
}
