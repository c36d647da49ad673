#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <string>
#include <tuple>

#include "panel/controls/colour_contrast.h"
#include "panel/controls/round_button.h"
#include "panel/support/dark_palette.h"

namespace t6::panel {
namespace {

// Whatever lies beneath a button: counts the presses that reach it.
class Beneath : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    QWidget::mousePressEvent(event);
  }
};

class RoundButtonTest : public testing::Test {
 protected:
  RoundButtonTest() : beneath(new Beneath(&window)), button(new RoundButton(&window)) {
    window.resize(200, 200);
    beneath->setGeometry(window.rect());
    button->move(10, 10);
  }

  void Show() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QColor CentreColour() const {
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

  QWidget window;
  Beneath* beneath;
  RoundButton* button;
};

struct HitCase {
  const char* name;
  QSize firstSize;
  QSize size;
  QPoint point;
  bool hits;
};

// Mouse events either go to the window, which finds the widget under the cursor (the way a
// desktop delivers them), or straight to the button, where no mask can help.
enum class Route { kThroughWindow, kStraightToButton };

class RoundButtonHit : public RoundButtonTest, public testing::WithParamInterface<std::tuple<HitCase, Route>> {};

TEST_P(RoundButtonHit, OnlyTheEllipseTakesTheClick) {
  const auto& [hit, route] = GetParam();
  button->resize(hit.firstSize);
  Show();
  button->resize(hit.size);
  QSignalSpy clicked(button, &QAbstractButton::clicked);

  if (route == Route::kThroughWindow) {
    const QPoint inWindow = button->mapTo(&window, hit.point);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow);
  } else {
    QTest::mouseClick(button, Qt::LeftButton, {}, hit.point);
  }

  EXPECT_EQ(clicked.count(), hit.hits ? 1 : 0);
  if (route == Route::kThroughWindow) {
    EXPECT_EQ(beneath->presses, hit.hits ? 0 : 1);
  }
}

const HitCase kHitCases[] = {
    {"CircleCentre", {48, 48}, {48, 48}, {24, 24}, true},
    {"CircleTopLeftCorner", {48, 48}, {48, 48}, {1, 1}, false},
    {"CircleBottomRightCorner", {48, 48}, {48, 48}, {46, 46}, false},
    {"CircleNearTheRimInside", {48, 48}, {48, 48}, {24, 2}, true},
    // Beyond the inscribed circle of the short side but inside the ellipse.
    {"WideEllipseAlongItsLongAxis", {120, 40}, {120, 40}, {8, 20}, true},
    {"WideEllipseCorner", {120, 40}, {120, 40}, {6, 4}, false},
    {"GrownAfterShowing", {40, 40}, {120, 40}, {112, 20}, true},
    {"ShrunkAfterShowing", {120, 40}, {40, 40}, {38, 2}, false},
};

std::string HitCaseName(const testing::TestParamInfo<std::tuple<HitCase, Route>>& info) {
  const auto& [hit, route] = info.param;
  return std::string(hit.name) + (route == Route::kThroughWindow ? "ThroughWindow" : "StraightToButton");
}

INSTANTIATE_TEST_SUITE_P(Points, RoundButtonHit,
                         testing::Combine(testing::ValuesIn(kHitCases),
                                          testing::Values(Route::kThroughWindow, Route::kStraightToButton)),
                         HitCaseName);

TEST_F(RoundButtonTest, HeldDownShowsThePressedColourUntilReleasedOrDraggedOff) {
  button->resize(60, 50);
  Show();
  const QColor normal(244, 244, 244);
  const QColor pressed(201, 201, 233);
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  EXPECT_EQ(CentreColour(), normal);

  QTest::mousePress(button, Qt::LeftButton, {}, {30, 25});
  EXPECT_EQ(CentreColour(), pressed);
  QTest::mouseRelease(button, Qt::LeftButton, {}, {30, 25});
  EXPECT_EQ(CentreColour(), normal);
  EXPECT_EQ(clicked.count(), 1);

  // Dragged off into a corner while held: no longer pressed, and letting go there is no click.
  QTest::mousePress(button, Qt::LeftButton, {}, {30, 25});
  QTest::mouseMove(button, {1, 1});
  EXPECT_EQ(CentreColour(), normal);
  QTest::mouseRelease(button, Qt::LeftButton, {}, {1, 1});
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(RoundButtonTest, PressInACornerLeavesTheNormalColour) {
  button->resize(60, 50);
  Show();
  QTest::mousePress(button, Qt::LeftButton, {}, {1, 1});
  EXPECT_EQ(CentreColour(), QColor(244, 244, 244));
  QTest::mouseRelease(button, Qt::LeftButton, {}, {1, 1});
}

// On a dark desktop the light greys would carry the palette's white captions unreadably.
TEST_F(RoundButtonTest, InADarkPaletteTheCaptionReadsOnTheFillNormalAndPressed) {
  window.setPalette(test::DarkPalette());
  button->resize(84, 80);
  button->setText(QStringLiteral("么么哒"));
  Show();
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "normal");
    button->setDown(pressed);
    const QImage image = button->grab().toImage();
    const QColor fill = image.pixelColor(image.width() / 2, image.height() / 8);
    // Not the light disc of a light desktop, glaring from a dark one.
    EXPECT_LT(fill.lightnessF(), 0.5);
    const QRect caption(image.width() / 4, image.height() / 3, image.width() / 2, image.height() / 3);
    EXPECT_GE(test::StrongestContrast(image, caption, fill), kReadableContrast);
    // The outline still marks the button off from the dark window around it.
    EXPECT_GE(test::StrongestContrast(image, QRect(0, image.height() / 2 - 1, 3, 3), QColor(32, 35, 38)), 3.0);
  }
}

TEST_F(RoundButtonTest, DisabledLooksLikeEnabled) {
  button->resize(84, 80);
  button->setText(QStringLiteral("甩葱歌"));
  Show();
  const QImage enabled = button->grab().toImage();
  button->setEnabled(false);
  EXPECT_EQ(button->grab().toImage(), enabled);
}

}  // namespace
}  // namespace t6::panel
