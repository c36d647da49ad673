/*
 * Runs t6ctl flash inside a pseudo-terminal against a simulated card that saves any image it
 * receives, and checks that a yes/no question guards the write. Each PromptCase gives the options
 * added after the image, the text typed at the question or none when no question may appear,
 * whether the image must be written, and the expected exit status. SetUp writes a 1000-byte image,
 * which the question must describe by size and digest.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/sim_process.h"
#include "support/terminal.h"

namespace t6::test {
namespace {

struct PromptCase {
  const char* name;
  std::vector<std::string> options;  // after the image
  const char* answer;                // typed at the question; null: no question may come
  // Whether the image must reach the card. This is seen as the saved file existing, and as the
  // warning and completion lines on the terminal.
  bool written;
  // The default of 0 holds for every case but EndOfInput.
  int status = 0;
};

class FlashOnATerminal : public testing::TestWithParam<PromptCase> {
 protected:
  void SetUp() override {
    // --save-image makes the simulated card write what it receives to Saved(), and the test checks
    // whether that file exists.
    card = std::make_unique<SimProcess>(std::vector<std::string>{"--socket", Socket(), "--save-image", Saved()});
    ASSERT_TRUE(card->WaitForLine("listening on"));
    std::ofstream(Image(), std::ios::binary) << std::string(1000, 'x');
  }
  std::string Socket() const { return folder.Path() + "/card"; }
  std::string Image() const { return folder.Path() + "/image.bin"; }
  std::string Saved() const { return folder.Path() + "/saved.bin"; }

  TempFolder folder;
  std::unique_ptr<SimProcess> card;
};

TEST_P(FlashOnATerminal, AsksBeforeWritingUnlessToldYes) {
  std::vector<std::string> arguments{"--device", "unix:" + Socket(), "--timeout", "5", "flash", Image()};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  Terminal terminal(arguments);
  // The question must appear and name the image's size before anything is typed. Typing earlier
  // could be read before the prompt.
  if (GetParam().answer != nullptr) {
    ASSERT_TRUE(terminal.WaitFor("[y/N] ")) << terminal.Shown();
    EXPECT_NE(terminal.Shown().find("(1000 bytes, sha256 "), std::string::npos) << terminal.Shown();
    terminal.Type(GetParam().answer);
  }
  EXPECT_EQ(terminal.WaitForExit(), GetParam().status) << terminal.Shown();
  const std::string& shown = terminal.Shown();
  // The question appears exactly when an answer is given, so with --yes no prompt may be shown.
  EXPECT_EQ(shown.find("[y/N]") != std::string::npos, GetParam().answer != nullptr) << shown;
  EXPECT_EQ(shown.find("do not unplug the card") != std::string::npos, GetParam().written) << shown;
  EXPECT_EQ(shown.find("firmware written: 1000 bytes") != std::string::npos, GetParam().written) << shown;
  EXPECT_EQ(shown.find("nothing written") != std::string::npos, !GetParam().written) << shown;
  // The saved image exists exactly when the case expects a write.
  EXPECT_EQ(std::ifstream(Saved()).good(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Ctl, FlashOnATerminal,
                         testing::Values(PromptCase{"Declined", {}, "n\n", false},
                                         PromptCase{"JustEnter", {}, "\n", false},
                                         // Input that ends at the question is no answer, and fails.
                                         PromptCase{"EndOfInput", {}, "\x04", false, 1},
                                         PromptCase{"Confirmed", {}, "y\n", true},
                                         PromptCase{"ToldYes", {"--yes"}, nullptr, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace t6::test
