#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <chrono>
#include <thread>
#include <vector>

#include "panel/card/qt_loop.h"

namespace t6::test {
namespace {

using namespace std::chrono_literals;

TEST(QtLoopTest, ATimerRepeatsUntilStopped) {
  panel::QtLoop loop;
  int ticks = 0;
  auto timer = loop.MakeTimer([&ticks] { ++ticks; });
  timer->Start(5ms);
  EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, 5000));
  timer->Stop();
  EXPECT_FALSE(timer->Active());
  const int stopped = ticks;
  QTest::qWait(30);
  EXPECT_EQ(ticks, stopped);
}

// The reader thread hands reports over this way: each runs on the loop's thread, in order.
TEST(QtLoopTest, PostsFromAnotherThreadRunOnTheLoopsThreadInOrder) {
  panel::QtLoop loop;
  std::vector<int> order;
  bool onLoopThread = true;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      loop.Post([&, i] {
        order.push_back(i);
        onLoopThread = onLoopThread && QThread::currentThread() == loop.thread();
      });
    }
  });
  poster.join();
  EXPECT_TRUE(QTest::qWaitFor([&order] { return order.size() == 100; }, 5000));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(onLoopThread);
}

// A card may outlive its loop by a little at the program's end: what it holds must stay harmless.
TEST(QtLoopTest, HandlesKeptPastTheLoopAreInert) {
  auto loop = std::make_unique<panel::QtLoop>();
  auto timer = loop->MakeTimer([] {});
  timer->Start(1ms);
  int posted = 0;
  loop->Post([&posted] { ++posted; });
  loop.reset();
  QTest::qWait(20);
  EXPECT_FALSE(timer->Active());
  timer->Start(1ms);
  timer.reset();
  EXPECT_EQ(posted, 0);
}

}  // namespace
}  // namespace t6::test
