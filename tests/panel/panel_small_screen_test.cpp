/*
 * Checks that the window fits the screen it opens on. FittedWindowSize is tried on fixed areas,
 * then the real window is shown on the offscreen platform's laptop screen and on the primary one.
 * On the laptop it must stay inside the available area and scroll vertically until each named
 * control can be brought into view; where it fits, the window is its content's size with no bars.
 */
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "panel/window/screen_fit.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

struct FitCase {
  const char* name;
  QSize available;
  QSize fitted;
};

class FittedWindowSizeOf : public ::testing::TestWithParam<FitCase> {};

// Content of 500 × 900 with scroll bars 15 thick.
TEST_P(FittedWindowSizeOf, ContentThatFitsKeepsItsSizeAndTheRestScrolls) {
  EXPECT_EQ(panel::FittedWindowSize({500, 900}, GetParam().available, 15), GetParam().fitted);
}

// Traced for TooLow: 660 is under 900, so a vertical bar is needed and the width becomes 500 + 15
// = 515, which fits in 1366. For TooNarrow: 400 is under 500, so a horizontal bar adds 15 to the
// height, giving 915, which fits in 1200.
INSTANTIATE_TEST_SUITE_P(
    Areas, FittedWindowSizeOf,
    ::testing::Values(FitCase{"Roomy", {1920, 1200}, {500, 900}}, FitCase{"Exact", {500, 900}, {500, 900}},
                      FitCase{"TooLow", {1366, 660}, {515, 660}},
                      // The vertical scroll bar leaves too little width: both scroll.
                      FitCase{"TooLowAndNoRoomForTheBar", {510, 660}, {510, 660}},
                      FitCase{"TooNarrow", {400, 1200}, {400, 915}},
                      FitCase{"TooNarrowAndNoRoomForTheBar", {400, 910}, {400, 910}}),
    [](const ::testing::TestParamInfo<FitCase>& param) { return std::string(param.param.name); });

// Gives null when no screen has that name, which makes the laptop test skip.
QScreen* ScreenNamed(const QString& name) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  return nullptr;
}

class PanelScreenTest : public PanelTest {
 protected:
  // The window with no card, placed on `screen` before it is first shown.
  void ShowOn(QScreen* screen) {
    MakeWindow(Settings("unix:" + folder.Path() + "/absent"));
    // The move comes before the first show, so the window is placed on that screen from the start.
    dialog->move(screen->availableGeometry().topLeft());
    dialog->Start();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  QScrollArea* Scroller() const { return dialog->findChild<QScrollArea*>(QStringLiteral("scroller")); }
};

TEST_F(PanelScreenTest, OnALaptopScreenTheWindowFitsAndEveryControlScrollsIntoView) {
  QScreen* laptop = ScreenNamed(QStringLiteral("laptop"));
  if (laptop == nullptr) GTEST_SKIP() << "needs the offscreen platform's laptop screen";
  ASSERT_EQ(laptop->availableGeometry().size(), QSize(1366, 700));
  ShowOn(laptop);

  EXPECT_TRUE(laptop->availableGeometry().contains(dialog->frameGeometry()))
      << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
  QScrollArea* scroller = Scroller();
  ASSERT_NE(scroller, nullptr);
  EXPECT_GT(scroller->widget()->height(), scroller->viewport()->height());
  EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
  int controls = 0;
  for (QWidget* control : scroller->widget()->findChildren<QWidget*>()) {
    // Only widgets with a name are counted and scrolled to.
    if (control->objectName().isEmpty()) continue;
    ++controls;
    // Zero margins mean the control must lie wholly inside the viewport.
    scroller->ensureWidgetVisible(control, 0, 0);
    const QRect shown(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(shown)) << control->objectName().toStdString();
  }
  // More than 49 controls shows that the loop reached the panel's controls and did not pass on an
  // empty set.
  EXPECT_GT(controls, 49);
}

TEST_F(PanelScreenTest, WhereTheWindowFitsItIsThePageAndNothingScrolls) {
  ShowOn(QGuiApplication::primaryScreen());
  QScrollArea* scroller = Scroller();
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(dialog->size(), scroller->widget()->size());
  EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
}

}  // namespace
}  // namespace t6::test
