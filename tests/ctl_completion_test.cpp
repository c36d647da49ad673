#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ctl/commands/commands.h"
#include "ctl/commands/options.h"

#include "support/hid_card_socket.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

// What bash offers for the words typed so far, the last one being completed, after `setup`.
std::string Offered(const std::string& typed, const std::string& setup = "") {
  const std::string script = setup + "source '" T6_COMPLETIONS_DIR "/t6ctl.bash'\n"
                             "COMP_WORDS=('" T6CTL_PATH "' " + typed + ")\n"
                             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                             "_t6ctl\n"
                             "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
  ChildProcess bash("/bin/bash", {"--norc", "--noprofile", "-c", script});
  EXPECT_EQ(bash.WaitForExit(), 0) << bash.ErrorText();
  return bash.Output();
}

TEST(CtlCompletion, BashOffersCommandsOptionsFieldsAndAliases) {
  const std::pair<const char*, const char*> cases[] = {
      {"'ch'", "charge\ncheck-update\n"},
      {"'--dev'", "--device\n"},
      {"get --json ''", ""},
      {"get 'mic'", "mic-volume\nmicVol\n"},
      {"--timeout 3 get 'in-e'", "in-ear-monitor\n"},
      {"set 'duc'", "ducking=\n"},
      {"set 'texiaoIdx[1'", "texiaoIdx[1]=\n"},
      {"mix ''", "off\non\n"},
      {"help 'wa'", "watch\n"},
      {"'to'", "toggle\n"},
      {"'li'", "list\n"},
      {"set scene '=' ''", "chat\nmc\nother\nsinging\n"},
      {"set scene '=' 'si'", "singing\n"},
      {"set ducking '='", "off\non\n"},
      {"toggle 'duck'", "ducking\n"},
  };
  for (const auto& [typed, expected] : cases) {
    const std::string offered = Offered(typed);
    if (*expected == '\0') {
      EXPECT_NE(offered.find("\ndondge_en\n"), std::string::npos) << typed << ": every field";
      EXPECT_NE(offered.find("\nducking\n"), std::string::npos) << typed << ": every alias";
      continue;
    }
    EXPECT_EQ(offered, expected) << typed;
  }
}

#ifdef T6_FISH_PATH
// What fish offers for the line typed so far, one word a line, without descriptions.
std::string FishOffered(const std::string& line) {
  const std::string script = "source '" T6_COMPLETIONS_DIR "/t6ctl.fish'; complete -C '" + line + "' | string replace -r '\\t.*' '' | sort";
  ChildProcess fish(T6_FISH_PATH, {"--no-config", "-c", script});
  EXPECT_EQ(fish.WaitForExit(), 0) << fish.ErrorText();
  return fish.Output();
}
#endif

// The options t6ctl's parser takes after `command`, sorted a line each: the program's and the
// command's own. A command's flag given before it is hidden from the help, and not offered.
std::string OptionsTakenBy(const CLI::App& command) {
  std::vector<std::string> options;
  for (const CLI::App* app : {command.get_parent(), &command}) {
    for (const CLI::Option* option : app->get_options()) {
      if (option->get_group().empty() || !option->nonpositional()) continue;
      for (const std::string& name : option->get_lnames()) options.push_back("--" + name);
    }
  }
  std::ranges::sort(options);
  std::string lines;
  for (const std::string& option : options) lines += option + "\n";
  return lines;
}

// An option a command does not take is a usage error, so it is never offered after it.
TEST(CtlCompletion, EachCommandIsOfferedTheOptionsItsParserTakes) {
  ctl::Options parsed;
  const auto parser = ctl::MakeParser(parsed);
  const auto commands = parser->get_subcommands({});
  ASSERT_EQ(commands.size(), ctl::Commands().size());
  for (const CLI::App* command : commands) {
    const std::string& name = command->get_name();
    EXPECT_EQ(Offered(name + " '--'"), OptionsTakenBy(*command)) << "bash, " << name;
#ifdef T6_FISH_PATH
    EXPECT_EQ(FishOffered("t6ctl " + name + " --"), OptionsTakenBy(*command)) << "fish, " << name;
#endif
  }
}

// A virtual card's address is a socket's path after "unix:"; bash takes the colon for a word of
// its own.
TEST(CtlCompletion, TheSocketsPathIsOfferedAfterDeviceUnix) {
  TempFolder folder;
  const std::string socket = folder.Path() + "/card";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socket.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(Offered("--device unix ':' '" + folder.Path() + "/ca'"), socket + "\n");
  // The address is three words to bash, and none of them the command.
  EXPECT_EQ(Offered("--device unix ':' '" + folder.Path() + "/card' watch '--f'"), "--follow\n");
#ifdef T6_FISH_PATH
  EXPECT_EQ(FishOffered("t6ctl --device unix:" + folder.Path() + "/ca"), "unix:" + socket + "\n");
#endif
  ::close(fd);
}

// apply and save offer the profiles saved by NAME beside the files of the working folder.
TEST(CtlCompletion, BashOffersProfilesAndFilesForApplyAndSave) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() + "/config/t6panel/profiles");
  std::ofstream(folder.Path() + "/config/t6panel/profiles/stage.json") << "{}";
  std::ofstream(folder.Path() + "/stable.json") << "{}";
  const std::string setup = "cd '" + folder.Path() + "' && export XDG_CONFIG_HOME='" + folder.Path() + "/config'\n";
  EXPECT_EQ(Offered("apply 'sta'", setup), "stable.json\nstage\n");
  EXPECT_EQ(Offered("save 'stag'", setup), "stage\n");
  EXPECT_EQ(Offered("'prof'", setup), "profiles\n");
}

}  // namespace
}  // namespace t6::test
