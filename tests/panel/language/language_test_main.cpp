#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "panel/app/language.h"

// The window's language comes from the environment ctest gives this run, as in the program.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  t6::panel::InstallTranslations(application, t6::panel::EnvironmentLanguage());
  return RUN_ALL_TESTS();
}
