/*
 * Runs each program with --version and with --help and checks that both answers come on standard
 * output with exit status 0, each program under its own trace name.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/sim_process.h"

namespace t6::test {
namespace {

struct Program {
  const char* path;
  std::string name;
};

TEST(Programs, AnswerVersionAndHelpOnStandardOutput) {
  for (const Program& program : {Program{T6CTL_PATH, "t6ctl"}, Program{T6CARD_SIM_PATH, "t6card-sim"},
                                 Program{T6VERSION_SERVICE_PATH, "t6version-service"}}) {
    SCOPED_TRACE(program.name);
    ChildProcess version(program.path, {"--version"});
    EXPECT_EQ(version.WaitForExit(), 0);
    // Adjacent string literals join at compile time, so T6_PROGRAM_VERSION must expand to one. The
    // expected line is name, space, version, newline.
    EXPECT_EQ(version.Output(), program.name + " " T6_PROGRAM_VERSION "\n");
    EXPECT_TRUE(version.ErrorLines().empty());

    ChildProcess help(program.path, {"--help"});
    EXPECT_EQ(help.WaitForExit(), 0);
    const std::string usage = help.Output();
    EXPECT_TRUE(usage.starts_with("usage: " + program.name)) << usage;
    EXPECT_NE(usage.find("--version"), std::string::npos);
  }
}

}  // namespace
}  // namespace t6::test
