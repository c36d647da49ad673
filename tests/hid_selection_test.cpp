/*
 * Checks how SelectCard picks one card from enumerated hidraw candidates, and how ParseHidId reads
 * the kernel's HID id text. FakeNodes supplies the opener that SelectCard calls for each candidate
 * it tries. The opener records the index of every node it is asked to open and answers from its
 * held, errors and lengths maps, so a test can check both the result and which nodes were tried.
 * The HidrawSelection fixture joins one FakeNodes and one captured trace to SelectCard, and the
 * trace lines are compared word for word. Candidates from Card carry the card's vendor and product
 * ids; those from Keyboard carry other ids, and no test expects them to be opened.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hid/hidraw_enumerate.h"
#include "core/hid/hidraw_search.h"
#include "support/engine_host.h"

namespace t6 {
namespace {

// Answers Lengths with the lengths it was built with and fails every Write and Read with kError,
// so these tests can observe only the report lengths of the backend SelectCard returns.
class FakeBackend final : public HidBackend {
 public:
  explicit FakeBackend(ReportLengths lengths) : lengths_(lengths) {}
  ReportLengths Lengths() const override { return lengths_; }
  WriteStatus Write(std::span<const std::uint8_t>, int) override { return WriteStatus::kError; }
  ReadStatus Read(int, std::span<std::uint8_t>, std::size_t&) override { return ReadStatus::kError; }

 private:
  ReportLengths lengths_;
};

// Opens the nodes named in `errors` with that errno, those in `held` as held by another program,
// the others as devices with `lengths` (65 and 65 unless given), and remembers the order in which
// they were opened.
struct FakeNodes {
  std::map<std::string, int> errors;
  std::map<std::string, std::string> held;
  std::map<std::string, ReportLengths> lengths;
  std::vector<int> opened;

  // The closure captures this, so the FakeNodes must outlive every call made through it. The index
  // is pushed before any check, so a failed or busy open still shows in `opened`. held is checked
  // before errors, so a node named in both counts as held.
  HidrawOpener Opener() {
    return [this](const HidrawCandidate& candidate) {
      opened.push_back(candidate.index);
      NodeOpen node;
      if (held.contains(candidate.devnode)) {
        node.busy = held[candidate.devnode];
        return node;
      }
      if (errors.contains(candidate.devnode)) {
        node.error = errors[candidate.devnode];
        return node;
      }
      const auto found = lengths.find(candidate.devnode);
      // A node named in neither map nor lengths opens with 65-byte input and output reports.
      node.backend = std::make_unique<FakeBackend>(found == lengths.end() ? ReportLengths{65, 65} : found->second);
      return node;
    };
  }
};

// The index and the node number always match, so in these tests "HID #n" in a trace and
// "/dev/hidrawn" in a message name the same candidate.
HidrawCandidate Card(int index) {
  return {index, "/dev/hidraw" + std::to_string(index), kCardVendorId, kCardProductId};
}
HidrawCandidate Keyboard(int index) { return {index, "/dev/hidraw" + std::to_string(index), 0x046D, 0xC31C}; }

class HidrawSelection : public testing::Test {
 protected:
  // Each call builds a new opener over the same nodes, so `opened` keeps growing across several
  // Select calls in one test.
  OpenedBackend Select(const std::vector<HidrawCandidate>& candidates) {
    return SelectCard(candidates, nodes.Opener(), trace);
  }

  FakeNodes nodes;
  test::CapturedTrace trace;
};

// Keyboard 0 is never opened and card 2 is never tried: selection stops at the first card that
// opens, and a clean success writes no trace.
TEST_F(HidrawSelection, OpensTheFirstCardInEnumerationOrderAndNoOther) {
  const OpenedBackend opened = Select({Keyboard(0), Card(1), Card(2)});

  EXPECT_EQ(opened.result.status, OpenStatus::kOpened);
  ASSERT_NE(opened.backend, nullptr);
  EXPECT_EQ(nodes.opened, std::vector<int>{1});
  EXPECT_TRUE(trace.lines.empty());
}

// The EACCES failure on card 3 is traced with its errno value (13 on Linux), and selection still
// goes on to card 4.
TEST_F(HidrawSelection, TracesANodeThatCannotBeOpenedAndGoesOn) {
  nodes.errors["/dev/hidraw3"] = EACCES;

  const OpenedBackend opened = Select({Card(3), Card(4)});

  EXPECT_EQ(opened.result.status, OpenStatus::kOpened);
  EXPECT_EQ(nodes.opened, (std::vector<int>{3, 4}));
  EXPECT_EQ(trace.lines, std::vector<std::string>{"Could not open HID #3, Errorcode = 13"});
}

// Node 0's 200-byte input and node 1's 129-byte output each exceed 128, so both are skipped and
// node 2, with default lengths, is the one returned.
TEST_F(HidrawSelection, SkipsADeviceWithReportsLongerThan128Bytes) {
  nodes.lengths["/dev/hidraw0"] = {200, 65};
  nodes.lengths["/dev/hidraw1"] = {65, 129};

  const OpenedBackend opened = Select({Card(0), Card(1), Card(2)});

  EXPECT_EQ(opened.result.status, OpenStatus::kOpened);
  ASSERT_NE(opened.backend, nullptr);
  EXPECT_EQ(opened.backend->Lengths().input, 65u);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"Skipping HID #0: report longer than 128 bytes",
                                                   "Skipping HID #1: report longer than 128 bytes"}));
}

// A zero output length counts as a missing report; with the only card skipped, the result is
// kError rather than kNotFound.
TEST_F(HidrawSelection, SkipsADeviceWithoutInputOrOutputReport) {
  nodes.lengths["/dev/hidraw0"] = {65, 0};

  const OpenedBackend opened = Select({Card(0)});

  EXPECT_EQ(opened.result.status, OpenStatus::kError);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"Skipping HID #0: no input or output report"});
}

// EACCES and EPERM both count as denied. The message lists the denied nodes in enumeration order,
// joined by ", ", leaves out the keyboard at 3, and names the udev rule file and what to do.
TEST_F(HidrawSelection, AllCardsDeniedNamesTheNodesAndTheUdevRule) {
  nodes.errors["/dev/hidraw2"] = EACCES;
  nodes.errors["/dev/hidraw5"] = EPERM;

  const OpenedBackend opened = Select({Card(2), Keyboard(3), Card(5)});

  EXPECT_EQ(opened.result.status, OpenStatus::kPermissionDenied);
  EXPECT_EQ(opened.backend, nullptr);
  const std::string& message = opened.result.message;
  EXPECT_NE(message.find("/dev/hidraw2, /dev/hidraw5"), std::string::npos) << message;
  EXPECT_NE(message.find("/usr/lib/udev/rules.d/70-oroval-ventra-t6.rules"), std::string::npos) << message;
  EXPECT_NE(message.find("re-plug the card or log in again"), std::string::npos) << message;
}

// One card failing with EIO and another denied still gives kPermissionDenied, so a denial outranks
// other failures.
TEST_F(HidrawSelection, DeniedWinsOverOtherFailures) {
  nodes.errors["/dev/hidraw0"] = EIO;
  nodes.errors["/dev/hidraw1"] = EACCES;

  EXPECT_EQ(Select({Card(0), Card(1)}).result.status, OpenStatus::kPermissionDenied);
}

// A held card is passed over for a free one, and is the answer, naming its holder, when no other
// card can be opened, whatever went wrong with the others.
TEST(HidrawSelectionOfAHeldCard, IsTheAnswerUnlessAnotherCardOpens) {
  const std::string holder = "the card is in use by PID 4711 (t6panel)";
  struct Case {
    const char* name;
    std::map<std::string, int> errors;
    OpenStatus status;
    std::vector<int> opened;
  };
  // In every case hidraw0 is held and only hidraw1 changes, and both nodes are opened in order 0,
  // 1.
  const std::vector<Case> cases = {
      {"another card is free", {}, OpenStatus::kOpened, {0, 1}},
      {"another card is denied", {{"/dev/hidraw1", EACCES}}, OpenStatus::kBusy, {0, 1}},
      {"another card fails", {{"/dev/hidraw1", EIO}}, OpenStatus::kBusy, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh FakeNodes and trace for each case keep `opened` and the trace lines from carrying
    // over between cases.
    FakeNodes nodes;
    nodes.errors = c.errors;
    nodes.held["/dev/hidraw0"] = holder;
    test::CapturedTrace trace;
    const OpenedBackend opened = SelectCard(std::vector{Card(0), Card(1)}, nodes.Opener(), trace);
    EXPECT_EQ(opened.result.status, c.status);
    // A backend is returned exactly when the status is kOpened.
    EXPECT_EQ(opened.backend != nullptr, c.status == OpenStatus::kOpened);
    if (c.status == OpenStatus::kBusy) {
      EXPECT_EQ(opened.result.message, holder);
    }
    EXPECT_EQ(nodes.opened, c.opened);
    ASSERT_FALSE(trace.lines.empty());
    EXPECT_EQ(trace.lines[0], "Skipping HID #0: " + holder);
  }
}

// Failures that are neither denial nor busy are joined as "node: reason" with "; ". EIO gives its
// strerror text, and the oversized lengths give the same reason as the skip trace.
TEST_F(HidrawSelection, OtherFailuresAreAnErrorNamingEachNode) {
  nodes.errors["/dev/hidraw0"] = EIO;
  nodes.lengths["/dev/hidraw1"] = {200, 200};

  const OpenedBackend opened = Select({Card(0), Card(1)});

  EXPECT_EQ(opened.result.status, OpenStatus::kError);
  EXPECT_NE(opened.result.message.find("/dev/hidraw0: Input/output error; /dev/hidraw1: report longer than 128 bytes"),
            std::string::npos)
      << opened.result.message;
}

// An empty list and a list with no card both give kNotFound without opening anything, across two
// calls that share `opened`.
TEST_F(HidrawSelection, NoCardIsNotFound) {
  EXPECT_EQ(Select({}).result.status, OpenStatus::kNotFound);
  EXPECT_EQ(Select({Keyboard(0), Keyboard(1)}).result.status, OpenStatus::kNotFound);
  EXPECT_TRUE(nodes.opened.empty());
}

// ENOENT at open means the node vanished after enumeration, so the result is kNotFound rather than
// kError.
TEST_F(HidrawSelection, ACardGoneBeforeItsOpenIsNotFound) {
  nodes.errors["/dev/hidraw0"] = ENOENT;

  EXPECT_EQ(Select({Card(0)}).result.status, OpenStatus::kNotFound);
}

struct HidIdCase {
  const char* text;
  std::optional<HidIds> ids;
};

// Accepted text is four hex digits of bus, then eight of vendor, then eight of product, separated
// by colons, with hex letters in either case and full 32-bit values kept. Seven or nine product
// digits, dashes, a sign, or a non-hex character all give nullopt.
TEST(HidId, ReadsVendorAndProductOnlyFromTheKernelsFormat) {
  const std::vector<HidIdCase> cases = {
      {"0003:00000416:00001291", HidIds{0x0416, 0x1291}},
      {"0005:0000046d:0000B01A", HidIds{0x046D, 0xB01A}},
      {"0018:FFFFFFFF:00000000", HidIds{0xFFFFFFFF, 0}},
      {"", std::nullopt},
      {"0003:00000416:0000129", std::nullopt},
      {"0003:00000416:000012911", std::nullopt},
      {"0003-00000416-00001291", std::nullopt},
      {"0003:+0000416:00001291", std::nullopt},
      {"0003:00000416:0000129g", std::nullopt},
  };
  for (const HidIdCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<HidIds> ids = ParseHidId(c.text);
    ASSERT_EQ(ids.has_value(), c.ids.has_value());
    // When parsing fails, only the absence of a value is compared.
    if (!ids) continue;
    EXPECT_EQ(ids->vendor, c.ids->vendor);
    EXPECT_EQ(ids->product, c.ids->product);
  }
}

}  // namespace
}  // namespace t6
