/*
 * Exercises HidDevice on "unix:" addresses, where a test CardServer listens as the card on a
 * datagram socket, and checks FlockHolderIn along with the addresses HidDevice refuses.
 * FindAndOpen connects to the socket and takes a lock file beside it. WriteReport sends each
 * report as one datagram that starts with a zero byte and is padded to the output length.
 * StartReader runs a reader thread that passes each received datagram to the report callback and
 * the end of the connection to the end callback, and StopReader wakes and joins that thread. The
 * UnixCard fixture declares the trace and collector before the device, so the device is destroyed
 * first.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/hid/hid_device.h"
#include "core/hid/lock_holder.h"
#include "support/engine_host.h"
#include "support/hid_card_socket.h"
#include "support/report_collector.h"

namespace t6 {
namespace {

using test::Bytes;

// Counting(3, 0x40) gives {0x40, 0x41, 0x42}; values wrap past 0xFF because of the cast.
Bytes Counting(std::size_t length, std::uint8_t first = 1) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// Puts the number big-endian into the first two bytes and fills the rest with 0x5A; Numbered(258,
// 4) gives {0x01, 0x02, 0x5A, 0x5A}. length must be at least 2.
Bytes Numbered(int number, std::size_t length) {
  Bytes bytes(length, 0x5A);
  bytes[0] = static_cast<std::uint8_t>(number >> 8);
  bytes[1] = static_cast<std::uint8_t>(number);
  return bytes;
}

// Reverses Numbered: << binds tighter than |, so {0x01, 0x02, ...} gives 258. Anything shorter
// than two bytes gives -1.
int NumberOf(const Bytes& bytes) { return bytes.size() < 2 ? -1 : bytes[0] << 8 | bytes[1]; }

using test::Collector;

class UnixCard : public testing::Test {
 protected:
  // Every test connects through this server, so it must already be listening.
  void SetUp() override { ASSERT_TRUE(server.Listening()) << socketPath; }

  // Opens the device on the card's socket and takes the card's end of the connection.
  UniqueFd Connect(const std::string& query = {}) {
    // Accept runs only after FindAndOpen returns, so the connection it takes is the one this open
    // made.
    const OpenResult result = device.FindAndOpen("unix:" + socketPath + query);
    EXPECT_EQ(result.status, OpenStatus::kOpened) << result.message;
    return server.Accept();
  }

  test::TempFolder folder;
  // Members are built in declaration order, so folder exists before its path is read here, and the
  // server is built after the path.
  std::string socketPath = folder.Path() + "/card.sock";
  test::CardServer server{socketPath};
  // Both outlive the device, whose reader writes to them until it is joined.
  test::CapturedTrace trace;
  Collector collector;
  HidDevice device{trace};
};

// Each iteration opens the same device again. in and out may come in either order, either one
// alone keeps the default 65 for the other, and 128 is accepted.
TEST_F(UnixCard, TakesTheReportLengthsFromTheAddress) {
  struct Case {
    const char* query;
    ReportLengths lengths;
  };
  for (const Case& c : {Case{"", {65, 65}}, Case{"?in=33&out=17", {33, 17}}, Case{"?out=2", {65, 2}},
                        Case{"?out=128&in=128", {128, 128}}}) {
    SCOPED_TRACE(c.query);
    const UniqueFd card = Connect(c.query);
    EXPECT_EQ(device.Lengths().input, c.lengths.input);
    EXPECT_EQ(device.Lengths().output, c.lengths.output);
  }
}

// A 64-byte report becomes a 65-byte datagram with 0x00 in front. The 3-byte report is zero-padded
// to the same 65 bytes, so every datagram is exactly the output length.
TEST_F(UnixCard, WritesEachPacketAsOneDatagramOfLoutBytes) {
  const UniqueFd card = Connect();
  const Bytes full = Counting(64);

  ASSERT_EQ(device.WriteReport(full), WriteStatus::kWritten);
  ASSERT_EQ(device.WriteReport(Bytes{0xA1, 0xA2, 0xA3}), WriteStatus::kWritten);

  Bytes expected{0x00};
  expected.insert(expected.end(), full.begin(), full.end());
  EXPECT_EQ(test::ReceiveDatagram(card.Get()), expected);
  Bytes shortReport{0x00, 0xA1, 0xA2, 0xA3};
  shortReport.resize(65, 0);
  EXPECT_EQ(test::ReceiveDatagram(card.Get()), shortReport);
}

// With out=17 the payload limit is 16. The 17-byte report is refused as kTooLong and nothing is
// sent, so the first datagram the card receives is the 16-byte one starting with 0x40.
TEST_F(UnixCard, NeverSendsAPacketLongerThanLoutMinusOne) {
  const UniqueFd card = Connect("?out=17");

  EXPECT_EQ(device.WriteReport(Counting(17)), WriteStatus::kTooLong);
  ASSERT_EQ(device.WriteReport(Counting(16, 0x40)), WriteStatus::kWritten);

  // The first datagram the card gets is the one that fitted.
  const std::optional<Bytes> first = test::ReceiveDatagram(card.Get());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 17u);
  EXPECT_EQ(first->at(1), 0x40);
}

// The default output length of 65 allows at most 64 bytes. An empty report is kError, and neither
// refused report reaches the card.
TEST_F(UnixCard, RefusesA65BytePacketWithDefaultLengths) {
  const UniqueFd card = Connect();

  EXPECT_EQ(device.WriteReport(Counting(65)), WriteStatus::kTooLong);
  EXPECT_EQ(device.WriteReport({}), WriteStatus::kError);
  ASSERT_EQ(device.WriteReport(Bytes{0x77}), WriteStatus::kWritten);
  const std::optional<Bytes> first = test::ReceiveDatagram(card.Get());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->at(1), 0x77);
}

// Input datagrams are handed over as received, without removing a leading byte. The 10-byte one
// stays 10 bytes, and the 100-byte one is cut to the first 64, which is the input length of 65
// minus one.
TEST_F(UnixCard, HandsOverEachDatagramAsOneReportOfAtMostLinMinusOneBytes) {
  const UniqueFd card = Connect();
  ASSERT_TRUE(device.StartReader(collector.OnReport(), collector.OnEnd()));
  const Bytes whole = Counting(64), shorter = Counting(10, 0x80), longer = Counting(100, 0x20);

  for (const Bytes& datagram : {whole, shorter, longer}) ASSERT_TRUE(test::SendDatagram(card.Get(), datagram));

  const std::vector<Bytes> reports = collector.WaitForReports(3);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], whole);
  EXPECT_EQ(reports[1], shorter);
  EXPECT_EQ(reports[2], Bytes(longer.begin(), longer.begin() + 64));
}

// The card sends and receives 1000 numbered datagrams at the same time as the host writes 1000, so
// both directions run at once on one connection. The counts and numbers show that nothing was
// lost, merged or reordered.
TEST_F(UnixCard, ABurstArrivesWholeAndInOrderWhileTheHostWrites) {
  constexpr int kCount = 1000;
  const UniqueFd card = Connect();
  ASSERT_TRUE(device.StartReader(collector.OnReport(), collector.OnEnd()));

  std::vector<Bytes> taken;
  std::thread cardSends([&] {
    for (int i = 0; i < kCount; ++i) test::SendDatagram(card.Get(), Numbered(i, 64));
  });
  std::thread cardTakes([&] {
    for (int i = 0; i < kCount; ++i) {
      std::optional<Bytes> datagram = test::ReceiveDatagram(card.Get());
      // Stops early on a failed or empty receive; the size check below then fails instead of the
      // test hanging.
      if (!datagram || datagram->empty()) return;
      taken.push_back(std::move(*datagram));
    }
  });
  int written = 0;
  for (int i = 0; i < kCount; ++i) written += device.WriteReport(Numbered(i, 64)) == WriteStatus::kWritten ? 1 : 0;
  cardSends.join();
  cardTakes.join();

  EXPECT_EQ(written, kCount);
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kCount));
  const std::vector<Bytes> reports = collector.WaitForReports(kCount);
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(NumberOf(reports[i]), i);
    // Datagrams taken by the card still carry the leading zero byte, so the number is read from
    // byte 1 onward.
    ASSERT_EQ(NumberOf(Bytes(taken[i].begin() + 1, taken[i].end())), i);
  }
  EXPECT_TRUE(collector.Ends().empty());
}

TEST_F(UnixCard, ACardThatGoesEndsTheReaderAfterItsLastReports) {
  UniqueFd card = Connect();
  ASSERT_TRUE(device.StartReader(collector.OnReport(), collector.OnEnd()));

  ASSERT_TRUE(test::SendDatagram(card.Get(), Numbered(1, 64)));
  ASSERT_TRUE(test::SendDatagram(card.Get(), Numbered(2, 64)));
  // Closing the card's end after two sends: the reader still delivers both queued reports, then
  // ends once with kVanished, and later writes report kVanished too.
  card.Reset();

  EXPECT_EQ(collector.WaitForEnd(), std::vector<ReadStatus>{ReadStatus::kVanished});
  const std::vector<Bytes> reports = collector.WaitForReports(2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(NumberOf(reports[1]), 2);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"device disconect"});
  EXPECT_EQ(device.WriteReport(Bytes{1}), WriteStatus::kVanished);
}

// Both read 0 bytes on a SOCK_SEQPACKET socket; only the end of the connection ends the reader.
TEST_F(UnixCard, AnEmptyDatagramIsSkippedAndOnlyTheEndOfTheConnectionEndsTheReader) {
  UniqueFd card = Connect();
  ASSERT_TRUE(device.StartReader(collector.OnReport(), collector.OnEnd()));

  // Each empty datagram produces one "empty report ignored" trace line and no report, and the
  // reader keeps running.
  for (const Bytes& datagram : {Bytes{}, Numbered(1, 64), Bytes{}, Numbered(2, 64)}) {
    ASSERT_TRUE(test::SendDatagram(card.Get(), datagram));
  }
  const std::vector<Bytes> reports = collector.WaitForReports(2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(NumberOf(reports[1]), 2);
  EXPECT_TRUE(collector.Ends().empty());

  card.Reset();
  EXPECT_EQ(collector.WaitForEnd(), std::vector<ReadStatus>{ReadStatus::kVanished});
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"empty report ignored", "empty report ignored", "device disconect"}));
}

TEST_F(UnixCard, WritingToACardThatTakesNothingTimesOut) {
  const UniqueFd card = Connect();

  // The socket buffer takes a few hundred reports; then the 100 ms limit must end the write.
  WriteStatus status = WriteStatus::kWritten;
  int written = 0;
  // The cap of 100000 keeps the loop finite even if writes never block.
  while (status == WriteStatus::kWritten && written < 100000) {
    status = device.WriteReport(Counting(64));
    written += status == WriteStatus::kWritten ? 1 : 0;
  }

  EXPECT_EQ(status, WriteStatus::kTimedOut);
  EXPECT_GT(written, 0);
}

// Holds a token in each callback: once the reader thread is joined, its copies are gone.
TEST_F(UnixCard, StopReaderWakesASilentReaderAndJoinsIt) {
  const UniqueFd card = Connect();
  const auto token = std::make_shared<int>(0);
  ASSERT_TRUE(device.StartReader([token](std::span<const std::uint8_t>) {}, [token](ReadStatus) { *token = 1; }));

  // Stopping stops the reader without calling the end callback, which is why the token stays 0.
  // The second StopReader finds no reader and has no effect.
  device.StopReader();
  device.StopReader();

  // A use count of 1 shows that both callback copies were destroyed when the thread was joined.
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(*token, 0);
  EXPECT_TRUE(device.IsOpen());
}

// Opening again closes the first connection, and the first card's receive returns an empty
// datagram. It also drops the first reader and its callbacks without calling either one.
TEST_F(UnixCard, OpeningAgainOrStartingAgainKeepsOneReader) {
  const UniqueFd firstCard = Connect();
  const auto firstToken = std::make_shared<int>(0);
  ASSERT_TRUE(device.StartReader([firstToken](std::span<const std::uint8_t>) { ++*firstToken; },
                                 [firstToken](ReadStatus) { ++*firstToken; }));

  const UniqueFd card = Connect();
  EXPECT_EQ(test::ReceiveDatagram(firstCard.Get()), Bytes{}) << "the first connection is closed";
  EXPECT_EQ(firstToken.use_count(), 1);
  EXPECT_EQ(*firstToken, 0);

  const auto secondToken = std::make_shared<int>(0);
  // A second StartReader replaces the running reader, and the replaced callbacks are released.
  ASSERT_TRUE(device.StartReader([secondToken](std::span<const std::uint8_t>) {}, [secondToken](ReadStatus) {}));
  ASSERT_TRUE(device.StartReader(collector.OnReport(), collector.OnEnd()));
  EXPECT_EQ(secondToken.use_count(), 1);

  ASSERT_TRUE(test::SendDatagram(card.Get(), Numbered(7, 64)));
  const std::vector<Bytes> reports = collector.WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(NumberOf(reports[0]), 7);
}

// Reads the first line of /proc/<pid>/comm; gives an empty string if that file cannot be read.
std::string CommandName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Builds the exact message a busy open is expected to carry.
std::string InUseBy(pid_t pid, const std::string& name) {
  return "the card is in use by PID " + std::to_string(pid) + " (" + name + ")";
}

// Two opens in one process are two open files, so the second is refused as another program is.
TEST_F(UnixCard, ASecondOpenWhileTheFirstHoldsTheCardIsBusyAndConnectsNothing) {
  const UniqueFd card = Connect();
  HidDevice second(trace);

  const OpenResult refused = second.FindAndOpen("unix:" + socketPath);

  EXPECT_EQ(refused.status, OpenStatus::kBusy);
  EXPECT_EQ(refused.message, InUseBy(::getpid(), CommandName(::getpid())));
  EXPECT_FALSE(second.IsOpen());
  // The busy open is decided before any connect, since the server has no connection waiting.
  EXPECT_FALSE(server.HasWaitingConnection());

  device.Close();
  EXPECT_EQ(second.FindAndOpen("unix:" + socketPath).status, OpenStatus::kOpened);
  // Close releases the lock, so the second device opens; the lock file stays behind.
  EXPECT_TRUE(std::filesystem::exists(socketPath + ".lock")) << "nobody removes the lock file";
}

// The kernel drops a lock with its holder's last descriptor, so a crashed holder leaves none.
TEST_F(UnixCard, TheLockOfAKilledHolderIsFreeAtOnce) {
  // The child reports its open result through this pipe. O_CLOEXEC keeps the pipe out of any
  // program it might exec.
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  // The child opens the card and then pauses until it is killed, so it never returns into the test
  // framework.
  if (holder == 0) {
    HidDevice child(trace);
    const char status = child.FindAndOpen("unix:" + socketPath).status == OpenStatus::kOpened ? 'y' : 'n';
    [[maybe_unused]] const ssize_t written = ::write(ready[1], &status, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char status = 0;
  pollfd entry{ready[0], POLLIN, 0};
  // The parent has closed its write end, so if the child dies before writing, read sees end of
  // file and told is false. The poll limit keeps a stuck child from hanging the test.
  const bool told = ::poll(&entry, 1, test::kHangLimitMs) == 1 && ::read(ready[0], &status, 1) == 1;
  ::close(ready[0]);
  // Tried while the child is still alive. The assertions come after kill and waitpid, so an early
  // ASSERT cannot leave the child running.
  const OpenResult whileHeld = device.FindAndOpen("unix:" + socketPath);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);

  ASSERT_TRUE(told);
  EXPECT_EQ(status, 'y');
  EXPECT_EQ(whileHeld.status, OpenStatus::kBusy);
  // A forked child keeps its parent's command name.
  EXPECT_EQ(whileHeld.message, InUseBy(holder, CommandName(::getpid())));
  // Right after waitpid the lock is free, with no delay or cleanup needed.
  EXPECT_EQ(device.FindAndOpen("unix:" + socketPath).status, OpenStatus::kOpened);
}

// /proc/locks names a file by its device, major and minor in hex, and its inode in decimal.
TEST(LockHolder, IsTheFlockLineOfTheFilesDeviceAndInode) {
  // Matches "fe:1a" in the lines below. The first case puts a POSIX line for another inode before
  // the flock, so every line is scanned. The "->" waiter line and a POSIX lock on the same inode
  // do not count. Inode 1234560 must not match 123456 as a prefix. Minor "26" would equal 0x1a
  // only if it were read as decimal. A PID of 0 gives no holder.
  const dev_t device = ::makedev(0xfe, 0x1a);
  const std::string held = "3: FLOCK  ADVISORY  WRITE 4711 fe:1a:123456 0 EOF\n";
  struct Case {
    const char* name;
    std::string locks;
    std::optional<pid_t> holder;
  };
  const std::vector<Case> cases = {
      {"the flock", "1: POSIX  ADVISORY  WRITE 99 fe:1a:7 0 EOF\n" + held, 4711},
      {"a waiter holds nothing", "3: -> FLOCK  ADVISORY  WRITE 815 fe:1a:123456 0 EOF\n", std::nullopt},
      {"a POSIX lock is no flock", "1: POSIX  ADVISORY  WRITE 99 fe:1a:123456 0 EOF\n", std::nullopt},
      {"another inode", "1: FLOCK  ADVISORY  WRITE 99 fe:1a:1234560 0 EOF\n", std::nullopt},
      {"minor 1a read as decimal", "1: FLOCK  ADVISORY  WRITE 99 fe:26:123456 0 EOF\n", std::nullopt},
      {"a pid of another namespace", "1: FLOCK  ADVISORY  WRITE 0 fe:1a:123456 0 EOF\n", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlockHolderIn(c.locks, device, 123456), c.holder);
  }
}

// Without a successful open, lengths are zero, WriteReport is kError, StartReader fails, and
// StopReader and Close do nothing.
TEST(HidDevice, AClosedDeviceRefusesWork) {
  test::CapturedTrace trace;
  HidDevice device(trace);

  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.Lengths().input, 0u);
  EXPECT_EQ(device.WriteReport(Bytes{1}), WriteStatus::kError);
  EXPECT_FALSE(device.StartReader({}, {}));
  device.StopReader();
  device.Close();
}

// Refused: an empty path, in below 2 or above 128, non-digits, an empty value, a sign, leading
// zeros, an empty query, a trailing &, a repeated key, an unknown key, a key without =, a path too
// long for sockaddr_un's 108-byte sun_path, other schemes, and node names that are not /dev/hidraw
// followed by a number.
TEST(HidDevice, RefusesAddressesItCannotUnderstand) {
  const std::vector<std::string> addresses = {"unix:",
                                              "unix:?in=65",
                                              "unix:/tmp/card?in=1",
                                              "unix:/tmp/card?in=129",
                                              "unix:/tmp/card?in=abc",
                                              "unix:/tmp/card?in=",
                                              "unix:/tmp/card?in=-5",
                                              "unix:/tmp/card?in=0065",
                                              "unix:/tmp/card?",
                                              "unix:/tmp/card?in=65&",
                                              "unix:/tmp/card?in=65&in=65",
                                              "unix:/tmp/card?size=65",
                                              "unix:/tmp/card?in65",
                                              "unix:/" + std::string(108, 'x'),
                                              "tcp:localhost",
                                              "/dev/hidraw",
                                              "/dev/hidraw1x",
                                              "/dev/sda",
                                              "hidraw0"};
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    test::CapturedTrace trace;
    HidDevice device(trace);
    const OpenResult result = device.FindAndOpen(address);
    EXPECT_EQ(result.status, OpenStatus::kBadAddress);
    EXPECT_NE(result.message.find(address), std::string::npos) << result.message;
    EXPECT_FALSE(device.IsOpen());
  }
}

TEST(HidDevice, NobodyListeningIsNotFound) {
  test::TempFolder folder;
  std::ofstream(folder.Path() + "/file") << "not a socket";
  // A missing path, a regular file, a missing folder and an absent hidraw node all give kNotFound,
  // not kBadAddress. For socket addresses no lock file is left behind.
  for (const std::string& address : {"unix:" + folder.Path() + "/missing", "unix:" + folder.Path() + "/file",
                                     "unix:" + folder.Path() + "/nofolder/card", std::string("/dev/hidraw4095")}) {
    SCOPED_TRACE(address);
    test::CapturedTrace trace;
    HidDevice device(trace);
    const OpenResult result = device.FindAndOpen(address);
    EXPECT_EQ(result.status, OpenStatus::kNotFound) << result.message;
    EXPECT_FALSE(device.IsOpen());
    if (address.starts_with("unix:")) {
      EXPECT_FALSE(std::filesystem::exists(address.substr(5) + ".lock")) << "no card there, no lock file";
    }
  }
}

}  // namespace
}  // namespace t6
