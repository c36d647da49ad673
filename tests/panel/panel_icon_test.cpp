#include <gtest/gtest.h>

#include <QIcon>

#include "panel/window/panel_icon.h"

namespace t6::test {
namespace {

// Trays ask for 16 to 24 pixels, docks and task switchers for more, each doubled on a screen of
// scale 2: every one of these sizes is drawn as it is, none scaled from another bitmap.
TEST(PanelIcon, HasABitmapForEverySizeTraysAndDocksAskFor) {
  const QList<QSize> sizes = panel::PanelIcon().availableSizes();
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
  EXPECT_EQ(panel::PanelIcon().pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

}  // namespace
}  // namespace t6::test
