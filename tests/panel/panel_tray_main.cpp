#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "panel/support/session_bus.h"
#include "panel/support/virtual_display.h"

// The tray as a desktop has it: Qt picks a StatusNotifier item on the session bus only for a real
// display's platform, and asks the bus about it from the application's start. So the display and
// the bus come before the application object, and stay for the whole run.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const t6::test::VirtualDisplay display;
  const t6::test::PrivateSessionBus bus;
  if (!display.Running() || !bus.Running()) {
    std::fputs("the virtual display or the session bus did not start\n", stderr);
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
