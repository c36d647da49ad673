#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

// Real widgets need one application object for the whole run; without a display they are drawn
// offscreen.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
