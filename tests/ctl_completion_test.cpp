#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
