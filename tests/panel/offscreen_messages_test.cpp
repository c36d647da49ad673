#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>

#include "panel/app/offscreen_messages.h"

namespace t6::test {
namespace {

QStringList seen;

void Keep(QtMsgType, const QMessageLogContext&, const QString& message) { seen << message; }

// A message box shown on the offscreen platform, as the demo shows the panel's release prompt:
// the size-hint warning it makes is dropped, and any other warning still goes on.
TEST(OffscreenMessages, DropOnlyTheSizeHintWarningOfAMessageBoxShown) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "for the offscreen platform";
  seen.clear();
  const QtMessageHandler before = qInstallMessageHandler(Keep);
  {
    const panel::OffscreenMessages quiet;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t6"), QStringLiteral("a newer panel"), QMessageBox::Ok);
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    qWarning("another warning");
  }
  qInstallMessageHandler(before);
  EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(), "another warning");
}

}  // namespace
}  // namespace t6::test
