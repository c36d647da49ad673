/*
 * Tests the command line of the t6card-sim program by running it as a child process. Good command
 * lines are started on the fixture's socket, and where a case expects identification text or
 * command answers, a test host brings the card up and checks them. Bad command lines must end with
 * status 2, exactly one error line, nothing on standard output and no socket file. Another check
 * reads the manual page's OPTIONS section and requires every option listed there to appear in the
 * good table or among the few options used everywhere, so the page and the table have to change
 * together.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/device/opcodes.h"
#include "support/sim_host.h"
#include "support/sim_process.h"

namespace t6 {
namespace {

using test::Bytes;
using test::SimProcess;
using SimOptionsTest = test::SimTest;

// One step of a conversation: the bytes the host sends and the exact bytes the card must answer
// with, compared whole.
struct Exchange {
  Bytes command;
  Bytes answer;
};

// A command line the card takes, after --socket PATH, and what the card then does: the
// identification holds `identified`, and each command gets its answer. A line with neither only
// has to bring the card up.
struct Good {
  const char* name;
  std::vector<std::string> options;
  std::string identified;
  std::vector<Exchange> exchanges;
};

// The four update commands and their success answers; answer opcodes 0x90 to 0x93 pair with start,
// erase, block and over in that order. The last byte of kWritten is the count the card reports for
// a block, 4 here. "short blocks" with 2 reports 2, and "overstated count" with 211 reports 4 +
// 211 = 215.
const Bytes kStart{opcode::kUpdateStart, 4, 0, 0, 0, 1, 0, 0, 0};
const Bytes kErase{opcode::kUpdateErase};
const Bytes kBlock{opcode::kUpdateBlock, 0, 0, 0, 0, 4, 1, 0, 0, 0};
const Bytes kOver{opcode::kUpdateOver};
const Bytes kStarted{0x90, kStatusOk};
const Bytes kErased{0x91, kStatusOk};
const Bytes kWritten{0x92, kStatusOk, 0, 0, 0, 0, 4};
const Bytes kConfirmed{0x93, kStatusOk};

// `count` battery steps, 1 each.
std::string Steps(int count) {
  // Steps(3) gives "1,1,1"; any count below 2, zero or negative included, still gives the single
  // step "1". Steps(1000) is the longest list accepted, and Steps(1001) is the rejected case
  // below.
  std::string steps = "1";
  for (int i = 1; i < count; ++i) steps += ",1";
  return steps;
}

std::vector<Good> GoodCommandLines() {
  // A 22-byte advanced record and a 5-byte texiao record. parts appends the first advancedLength
  // bytes of advanced to head, then all of texiao, so advancedLength must not exceed 22. Example:
  // parts({0x83, 22, 5}, 22) yields 3 + 22 + 5 = 30 bytes, while format1 passes 18 and drops the
  // last 4 advanced bytes.
  const Bytes advanced{1, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 8, 4};
  const Bytes texiao{5, 1, 2, 3, 4};
  const auto parts = [&](Bytes head, std::size_t advancedLength) {
    head.insert(head.end(), advanced.begin(), advanced.begin() + static_cast<std::ptrdiff_t>(advancedLength));
    head.insert(head.end(), texiao.begin(), texiao.end());
    return head;
  };
  using std::string_literals::operator""s;
  // The identified strings use the s suffix so their trailing NUL stays in the string and has to
  // be found too; the escaped byte strings are the GBK form of the option values. "--max-hosts
  // 0x40" shows that hexadecimal is taken and reaches the upper bound of 64.
  return {
      {"name in GBK", {"--name", "声卡"}, "\xC9\xF9\xBF\xA8\0"s, {}},
      {"model", {"--model=T6 Pro"}, "T6 Pro\0"s, {}},
      {"manufacturer", {"--manufacturer", "奥罗瓦"}, "\xB0\xC2\xC2\xDE\xCD\xDF\0"s, {}},
      {"serial", {"--serial=SN-0001"}, "SN-0001\0"s, {}},
      {"firmware version", {"--firmware-version", "2.3.4"}, "2.3.4\0"s, {}},
      {"hardware version", {"--hardware-version=2.0"}, "2.0\0"s, {}},
      {"one host", {"--max-hosts=1"}, "", {}},
      {"most hosts", {"--max-hosts", "0x40"}, "", {}},
      {"shortest reports", {"--in=2", "--out", "2"}, "", {}},
      {"longest reports", {"--in", "128", "--out=128"}, "", {}},
      {"detect echoed", {"--detect-answer=echo"}, "", {}},
      {"detect unanswered", {"--detect-answer", "none"}, "", {}},
      {"asked", {"--parameter-reply", "asked"}, "", {{{opcode::kGetPara, 1}, parts({0x83, 22, 5}, 22)}}},
      {"0x82", {"--parameter-reply=0x82"}, "", {{{opcode::kGetPara, 2}, {0x82, 8, 10, 10, 10}}}},
      {"format1",
       {"--parameter-reply", "format1", "--firmware-version", "1.0.0"},
       "",
       {{{opcode::kGetPara, 2}, parts({0x83, 18, 5}, 18)}}},
      {"silent", {"--silent"}, "", {}},
      {"trace", {"--trace"}, "", {}},
      {"longest report delay", {"--report-delay-ms=1000"}, "", {}},
      {"battery", {"--battery-interval-ms", "86400000", "--battery-raw=0xFFFF"}, "", {}},
      {"battery steps", {"--battery-steps=0,0x10,65535", "--battery-interval-ms=0"}, "", {}},
      {"most battery steps", {"--battery-steps", Steps(1000)}, "", {}},
      {"image saved", {"--save-image=image"}, "", {}},
      {"restart", {"--version-after-update=1.0.5", "--restart-ms", "86400000"}, "", {}},
      {"no restart", {"--no-restart", "--restart-ms=0"}, "", {}},
      {"leaving", {"--vanish-after-blocks=196608", "--away-ms", "86400000"}, "", {}},
      {"leaving soon", {"--vanish-after-blocks", "1", "--away-ms=0"}, "", {}},
      {"start refused, then confirmed twice",
       {"--refuse-update-start=0x05", "--confirm-at-start", "--times=2"},
       "",
       {{kStart, {0x90, 0x05}}, {kStart, kConfirmed}, {kStart, kConfirmed}, {kStart, kStarted}}},
      {"erase failed", {"--fail-erase", "0x0B"}, "", {{kStart, kStarted}, {kErase, {0x91, 0x0B}}, {kErase, kErased}}},
      {"block asked again, then failed",
       {"--resend-block", "0", "--fail-block=0:0x10"},
       "",
       {{kStart, kStarted},
        {kErase, kErased},
        {kBlock, {0x92, 0x02, 0, 0, 0, 0, 0}},
        {kBlock, {0x92, 0x10, 0, 0, 0, 0, 0}},
        {kBlock, kWritten}}},
      {"later block failed with the usual status",
       {"--fail-block", "1", "--times", "1000000"},
       "",
       {{kStart, kStarted}, {kErase, kErased}, {kBlock, kWritten}, {kBlock, {0x92, 0x07, 0, 0, 0, 0, 0}}}},
      {"short blocks",
       {"--short-blocks=2"},
       "",
       {{kStart, kStarted}, {kErase, kErased}, {kBlock, {0x92, kStatusOk, 0, 0, 0, 0, 2}}}},
      {"no block cut", {"--short-blocks", "43"}, "", {}},
      {"overstated count",
       {"--overstate-blocks", "211"},
       "",
       {{kStart, kStarted}, {kErase, kErased}, {kBlock, {0x92, kStatusOk, 0, 0, 0, 0, 215}}}},
      {"end denied",
       {"--deny-update-over"},
       "",
       {{kStart, kStarted}, {kErase, kErased}, {kBlock, kWritten}, {kOver, {0x93, 0x00}}, {kOver, kConfirmed}}},
      {"record out of range",
       {"--parameter-reply", "0x82", "--record-out-of-range=reverb:1:0xC8"},
       "",
       {{{opcode::kGetPara, 2}, {0x82, 8, 0xC8, 10, 10}}, {{opcode::kGetPara, 2}, {0x82, 8, 10, 10, 10}}}},
      {"last bytes of the records",
       {"--record-out-of-range", "texiao:4:255", "--record-out-of-range=advanced:21:0"},
       "",
       {}},
      {"replies dropped or held", {"--drop-reply=0x02", "--delay-reply", "0x13:600000", "--times=3"}, "", {}},
  };
}

// Every case shares one fixture, so each card is started and checked in turn, with the case name
// traced on failure.
TEST_F(SimOptionsTest, GoodCommandLinesShapeTheCard) {
  for (const Good& good : GoodCommandLines()) {
    SCOPED_TRACE(good.name);
    std::vector<std::string> options = good.options;
    // The image file is moved under the fixture's folder, so the relative name in the table never
    // writes into the working directory.
    std::replace(options.begin(), options.end(), std::string("--save-image=image"),
                 "--save-image=" + folder.Path() + "/image");
    auto sim = Start(options);
    ASSERT_TRUE(sim);
    // A case with neither an identification nor exchanges only has to start; no host connects to
    // it.
    if (good.identified.empty() && good.exchanges.empty()) continue;
    test::Host host(socket);
    const auto identification = host.BringUp();
    ASSERT_TRUE(identification);
    const std::string identified(identification->begin(), identification->end());
    // A substring search, because the identification holds more than the one field under test; an
    // empty expectation is found in any identification.
    EXPECT_NE(identified.find(good.identified), std::string::npos);
    // Exchanges run in order on one connection. The order matters, because fault options such as
    // --times count their uses: in "start refused, then confirmed twice", the refusal and two
    // confirmations come before a normal start.
    for (const Exchange& exchange : good.exchanges) EXPECT_EQ(host.Command(exchange.command), exchange.answer);
  }
}

// The options the manual page's OPTIONS section lists, taken apart from the roff.
std::set<std::string> ManualPageOptions() {
  // T6_SIM_MAN_PAGE names the page's path. If it cannot be read, text is empty, the set comes back
  // empty, and the size check in the test fails.
  std::ifstream page(T6_SIM_MAN_PAGE);
  const std::string text((std::istreambuf_iterator<char>(page)), {});
  // std::min turns a missing heading (npos) into the end of the text, so substr gets a valid start
  // and returns an empty section instead of throwing.
  const std::size_t start = std::min(text.find(".SH OPTIONS"), text.size());
  // The section runs to the next ".SH " heading. Without one, find returns npos, the length
  // becomes huge, and substr takes the rest of the text.
  const std::string listed = text.substr(start, text.find("\n.SH ", start + 1) - start);
  std::set<std::string> options;
  // roff writes each hyphen as "\-", so this matches "\-\-" followed by words joined by "\-".
  // Removing the backslashes below turns "\-\-max\-hosts" into "--max-hosts".
  const std::regex option(R"(\\-\\-[a-z0-9]+(\\-[a-z0-9]+)*)");
  for (auto at = std::sregex_iterator(listed.begin(), listed.end(), option); at != std::sregex_iterator(); ++at) {
    std::string name = at->str();
    std::erase(name, '\\');
    options.insert(name);
  }
  return options;
}

// Those the other tests of this file start the program with.
bool Taken(const std::string& option) {
  // Options every run needs or that end the program at once are not in the good table, so they
  // count as taken here.
  if (option == "--socket" || option == "--uhid" || option == "--help" || option == "--version") return true;
  for (const Good& good : GoodCommandLines()) {
    for (const std::string& word : good.options) {
      // Matches both "--in 2" and "--in=2" forms. The required "=" keeps "--in" from matching a
      // word that merely starts with it, such as "--int".
      if (word == option || word.starts_with(option + "=")) return true;
    }
  }
  return false;
}

TEST_F(SimOptionsTest, EveryOptionOfTheManualPageIsTaken) {
  const std::set<std::string> options = ManualPageOptions();
  // The lower bound catches a parse that found only a few options, which would let the loop pass
  // almost vacuously.
  EXPECT_GT(options.size(), 30u);
  for (const std::string& option : options) EXPECT_TRUE(Taken(option)) << option;
}

// The socket's path, and the path with "~" behind it that it is bound under first, fill the
// address at most.
TEST_F(SimOptionsTest, TheSocketPathFillsTheAddressAtMost) {
  // The path is padded with 'p' to exactly 106 bytes, which needs a folder path of at most 104
  // bytes. With "~" appended it is 107 bytes, plus the terminating NUL.
  socket = folder.Path() + "/" + std::string(106 - folder.Path().size() - 1, 'p');
  ASSERT_EQ(socket.size(), 106u);
  EXPECT_TRUE(Start());

  const std::string longer = socket + "p";
  // One byte more, 107, must be refused as a command-line error with status 2 and the limit named.
  SimProcess sim({"--socket=" + longer});
  EXPECT_EQ(sim.WaitForExit(), 2);
  EXPECT_EQ(sim.ErrorLines(),
            std::vector<std::string>{"t6card-sim: bad value '" + longer +
                                     "' for --socket: expected a path of 1 to 106 bytes"});
}

// Where /dev/uhid cannot be opened the card cannot appear, which is no fault of the options.
TEST_F(SimOptionsTest, UhidIsTakenInPlaceOfTheSocket) {
  // Report lengths are accepted alongside --uhid as well as with a socket.
  SimProcess sim({"--uhid", "--in=33", "--out", "17"});
  // When the device appears, SIGTERM must end the program with status 0. When /dev/uhid cannot be
  // opened, the status is 1 rather than the 2 kept for bad command lines, and there is exactly one
  // error line.
  if (sim.WaitForLine("HID device created")) {
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitForExit(), 0);
    return;
  }
  EXPECT_EQ(sim.WaitForExit(), 1);
  EXPECT_EQ(sim.ErrorLines().size(), 1u);
}

TEST_F(SimOptionsTest, BadCommandLinesEndWithOneLineNamingTheOptionAndStatusTwo) {
  struct Bad {
    std::vector<std::string> options;  // PATH: the test's socket
    std::string line;                  // after "t6card-sim: "
  };
  const std::string steps1001 = Steps(1001);
  const std::string gbk = "UTF-8 text that GBK can hold";
  const std::string hosts = "1 to 64";
  const std::string ms = "0 to 86400000";
  const std::string length = "a report length from 2 to 128";
  const std::string steps = "1 to 1000 values of 0 to 65535, separated by commas";
  const std::string record = "reverb|advanced|texiao:BYTE:VALUE (BYTE inside the record)";
  const std::string delay = "OPCODE:MS (MS up to 600000)";
  // Builds the common message shape: "bad value 'V' for OPTION: expected E".
  const auto bad = [](const std::string& option, const std::string& value, const std::string& expected) {
    return "bad value '" + value + "' for " + option + ": expected " + expected;
  };
  // Cases worth noting: a flag such as --confirm-at-start takes no following word, so "now" is an
  // unknown option. Each --times must directly follow a fault option, so "--in 65" (itself a valid
  // length) in between makes it misplaced. The two 33000-byte texts are each acceptable alone and
  // fail only as a whole configuration.
  const std::vector<Bad> cases{
      {{}, "--socket PATH or --uhid is required"},
      {{"--trace"}, "--socket PATH or --uhid is required"},
      {{"--socket"}, "--socket needs a value"},
      {{"--socket", ""}, bad("--socket", "", "a path of 1 to 106 bytes")},
      {{"--socket", "PATH", "--uhid"}, "--socket and --uhid exclude each other"},
      {{"--socket", "PATH", "--bogus"}, "unknown option '--bogus'"},
      {{"--socket", "PATH", "--bogus=1"}, "unknown option '--bogus'"},
      {{"--socket", "PATH", "stray"}, "unknown option 'stray'"},
      {{"--socket", "PATH", "--confirm-at-start", "now"}, "unknown option 'now'"},
      {{"--socket", "PATH", "--max-hosts", "0"}, bad("--max-hosts", "0", hosts)},
      {{"--socket", "PATH", "--max-hosts=65"}, bad("--max-hosts", "65", hosts)},
      {{"--socket", "PATH", "--in", "1"}, bad("--in", "1", length)},
      {{"--socket", "PATH", "--out=129"}, bad("--out", "129", length)},
      {{"--socket", "PATH", "--in", "sixty"}, bad("--in", "sixty", length)},
      {{"--socket", "PATH", "--out", "0x"}, bad("--out", "0x", length)},
      {{"--socket", "PATH", "--name", "\xFF"}, bad("--name", "\xFF", gbk)},
      {{"--socket", "PATH", "--serial=😀"}, bad("--serial", "😀", gbk)},
      {{"--socket", "PATH", "--name", std::string(33000, 'n'), "--model", std::string(33000, 'm')},
       "bad card configuration: identity texts too long for one packet"},
      {{"--socket", "PATH", "--version-after-update", ""}, bad("--version-after-update", "", gbk)},
      {{"--socket", "PATH", "--detect-answer", "maybe"}, bad("--detect-answer", "maybe", "sync, echo or none")},
      {{"--socket", "PATH", "--parameter-reply=0x83"}, bad("--parameter-reply", "0x83", "asked, 0x82 or format1")},
      {{"--socket", "PATH", "--parameter-reply"}, "--parameter-reply needs a value"},
      {{"--socket", "PATH", "--report-delay-ms", "1001"}, bad("--report-delay-ms", "1001", "0 to 1000")},
      {{"--socket", "PATH", "--battery-interval-ms=86400001"}, bad("--battery-interval-ms", "86400001", ms)},
      {{"--socket", "PATH", "--battery-raw", "65536"}, bad("--battery-raw", "65536", "0 to 65535")},
      {{"--socket", "PATH", "--battery-steps", "385,,355"}, bad("--battery-steps", "385,,355", steps)},
      {{"--socket", "PATH", "--battery-steps=385,65536"}, bad("--battery-steps", "385,65536", steps)},
      {{"--socket", "PATH", "--battery-steps", ""}, bad("--battery-steps", "", steps)},
      {{"--socket", "PATH", "--battery-steps", steps1001}, bad("--battery-steps", steps1001, steps)},
      {{"--socket", "PATH", "--save-image", ""}, bad("--save-image", "", "a file path")},
      {{"--socket", "PATH", "--save-image="}, "--save-image needs a value"},
      {{"--socket", "PATH", "--no-restart=false"}, "--no-restart takes no value"},
      {{"--uhid", "--save-image"}, "--save-image needs a value"},
      {{"--socket", "PATH", "--restart-ms", "86400001"}, bad("--restart-ms", "86400001", ms)},
      {{"--socket", "PATH", "--away-ms=-1"}, bad("--away-ms", "-1", ms)},
      {{"--socket", "PATH", "--vanish-after-blocks", "0"}, bad("--vanish-after-blocks", "0", "1 to 196608")},
      {{"--socket", "PATH", "--refuse-update-start", "256"}, bad("--refuse-update-start", "256", "STATUS")},
      {{"--socket", "PATH", "--fail-erase"}, "--fail-erase needs a value"},
      {{"--socket", "PATH", "--resend-block=196609"}, bad("--resend-block", "196609", "K")},
      {{"--socket", "PATH", "--fail-block", "3:0x100"}, bad("--fail-block", "3:0x100", "K[:STATUS]")},
      {{"--socket", "PATH", "--fail-block", "3:"}, bad("--fail-block", "3:", "K[:STATUS]")},
      {{"--socket", "PATH", "--short-blocks", "44"}, bad("--short-blocks", "44", "M (0 to 43)")},
      {{"--socket", "PATH", "--overstate-blocks", "0"}, bad("--overstate-blocks", "0", "EXTRA (1 to 211)")},
      {{"--socket", "PATH", "--overstate-blocks=212"}, bad("--overstate-blocks", "212", "EXTRA (1 to 211)")},
      {{"--socket", "PATH", "--drop-reply", "0x100"}, bad("--drop-reply", "0x100", "OPCODE")},
      {{"--socket", "PATH", "--delay-reply", "0x0A"}, bad("--delay-reply", "0x0A", delay)},
      {{"--socket", "PATH", "--delay-reply=0x0A:600001"}, bad("--delay-reply", "0x0A:600001", delay)},
      {{"--socket", "PATH", "--record-out-of-range", "texiao:5:1"}, bad("--record-out-of-range", "texiao:5:1", record)},
      {{"--socket", "PATH", "--record-out-of-range", "reverb:4:1"}, bad("--record-out-of-range", "reverb:4:1", record)},
      {{"--socket", "PATH", "--record-out-of-range", "echo:0:1"}, bad("--record-out-of-range", "echo:0:1", record)},
      {{"--socket", "PATH", "--record-out-of-range", "advanced:0"}, bad("--record-out-of-range", "advanced:0", record)},
      {{"--socket", "PATH", "--times", "2"}, "--times has to follow a fault option"},
      {{"--socket", "PATH", "--drop-reply", "2", "--in", "65", "--times", "2"}, "--times has to follow a fault option"},
      {{"--socket", "PATH", "--drop-reply", "0x02", "--times", "0"}, bad("--times", "0", "1 to 1000000")},
      {{"--socket", "PATH", "--deny-update-over", "--times=1000001"}, bad("--times", "1000001", "1 to 1000000")},
  };
  // Taken by value, so swapping PATH for the socket does not alter the shared case list.
  for (Bad c : cases) {
    std::replace(c.options.begin(), c.options.end(), std::string("PATH"), socket);
    // The trace is cut to 200 characters, because some cases carry 33000-byte arguments.
    SCOPED_TRACE(::testing::PrintToString(c.options).substr(0, 200));
    SimProcess sim(c.options);
    EXPECT_EQ(sim.WaitForExit(), 2);
    EXPECT_EQ(sim.ErrorLines(), std::vector<std::string>{"t6card-sim: " + c.line});
    EXPECT_EQ(sim.Output(), "");
    // A rejected command line must not leave a socket file behind at the test's socket path.
    EXPECT_FALSE(std::filesystem::exists(socket));
  }
}

// Asked for anywhere, even among bad options, help and the version are all the program does.
TEST_F(SimOptionsTest, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> holds;  // the first at the start
  };
  const std::vector<std::string> help{"usage: t6card-sim --socket PATH", "--parameter-reply asked|0x82|format1",
                                      "--confirm-at-start", "--overstate-blocks EXTRA"};
  // Help wins over an invalid value ("--in 1") and over a missing one ("--socket" with nothing
  // after it), and "-h" is its short form. --version wins over an unknown option that comes before
  // it.
  for (const Case& c : {Case{{"--in", "1", "--help"}, help}, Case{{"-h", "--socket"}, help},
                        Case{{"--bogus", "--version"}, {"t6card-sim "}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    SimProcess sim(c.options);
    EXPECT_EQ(sim.WaitForExit(), 0);
    const std::string output = sim.Output();
    // The first expected text must open the output; the loop below only needs the rest somewhere
    // in it.
    EXPECT_TRUE(output.starts_with(c.holds.front()));
    for (const std::string& text : c.holds) EXPECT_NE(output.find(text), std::string::npos) << text;
    EXPECT_TRUE(sim.ErrorLines().empty());
    std::istringstream lines(output);
    // Every line of help or version output must fit in 80 columns.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

}  // namespace
}  // namespace t6
