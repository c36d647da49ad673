#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <string_view>

// Real widgets need one application object for the whole run; without a display they are drawn
// offscreen, on a screen roomy enough for the window and beside it a laptop's that is not.
int main(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || std::string_view(platform) == "offscreen") {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" T6_OFFSCREEN_SCREENS, 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
