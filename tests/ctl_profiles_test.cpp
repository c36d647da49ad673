/*
 * Drives t6ctl's profile commands save, apply and profiles against a simulated card over a Unix
 * socket. The CtlProfiles fixture starts the card in SetUp. Its Ctl runs t6ctl from a work folder,
 * with XDG_CONFIG_HOME set to a config folder that does not exist until something is saved, and
 * appends the card address and a timeout after the command. The tests check where a name lands,
 * which names are refused and how, how the folder is listed, and that a save never writes through
 * a symbolic link.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/service/utf8.h"
#include "support/ctl_run.h"
#include "support/hid_card_socket.h"
#include "support/json_document.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

// t6ctl against a virtual card, run in a working folder of its own with a configuration folder
// that does not exist yet.
class CtlProfiles : public testing::Test {
 protected:
  void SetUp() override {
    // Only work is made here; config stays missing so tests can see whether t6ctl creates it.
    std::filesystem::create_directory(work);
    card = std::make_unique<SimProcess>(std::vector<std::string>{"--socket", folder.Path() + "/card"});
    // Waits for the card to announce it is listening, so the first t6ctl run finds the socket.
    ASSERT_TRUE(card->WaitForLine("listening on"));
  }

  CtlRun Ctl(const std::vector<std::string>& arguments) {
    // env -C changes to work before starting t6ctl, so relative names such as stage.json or
    // ./stage resolve there.
    std::vector<std::string> line = {"-C", work, "XDG_CONFIG_HOME=" + config, T6CTL_PATH};
    line.insert(line.end(), arguments.begin(), arguments.end());
    // Device and timeout come after the command's own arguments, relying on t6ctl taking options
    // on either side of the command.
    line.insert(line.end(), {"--device=unix:" + folder.Path() + "/card", "--timeout=5"});
    return RunToEnd("/usr/bin/env", line);
  }

  // get's whole output, such as "micVol=8\n", compared as a string by the tests.
  std::string MicVolume() { return Ctl({"get", "micVol"}).output; }

  // Declared before the strings below because members initialise in declaration order, and each of
  // those strings is built from folder.Path().
  TempFolder folder;
  const std::string work = folder.Path() + "/work";
  const std::string config = folder.Path() + "/config";
  // Where a bare name is saved as NAME.json.
  const std::string profiles = config + "/t6panel/profiles";
  std::unique_ptr<SimProcess> card;
};

TEST_F(CtlProfiles, ABareNameIsAProfileAndAPathStaysAFile) {
  const struct {
    const char* argument;
    std::string file;
  } cases[] = {
      {"stage", profiles + "/stage.json"},
      {"stage.json", work + "/stage.json"},
      {"./stage", work + "/stage"},
  };
  // Each round sets micVol to 8, saves, moves it to 2 and applies; reading 8 again shows that
  // apply read the file save wrote.
  for (const auto& [argument, file] : cases) {
    ASSERT_EQ(Ctl({"set", "micVol=8"}).status, 0);
    const CtlRun saved = Ctl({"save", argument});
    EXPECT_EQ(saved.status, 0) << argument << ": " << saved.errors;
    // A name with .json or a slash stays a path relative to work, so only stage lands in the
    // profiles folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << argument;
    ASSERT_EQ(Ctl({"set", "micVol=2"}).status, 0);
    const CtlRun applied = Ctl({"apply", argument});
    EXPECT_EQ(applied.status, 0) << argument << ": " << applied.errors;
    EXPECT_EQ(MicVolume(), "micVol=8\n") << argument;
  }
  struct stat made {};
  ASSERT_EQ(::stat(profiles.c_str(), &made), 0);
  // Only the permission bits are compared; 0700 leaves the group and others no access.
  EXPECT_EQ(made.st_mode & 0777, 0700u) << "the folder is the user's alone";
  // Only the first entry the iterator yields is checked, which is the lone file when the other two
  // cases went to work.
  EXPECT_EQ(std::filesystem::directory_iterator(profiles)->path().filename(), "stage.json") << "nothing left beside it";
}

TEST_F(CtlProfiles, ABadNameIsRefusedBeforeTheCardIsTouched) {
  // An empty name fails as a missing argument, and 129 bytes is one past the 128 allowed.
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {"", "expected one file"},
      {".hidden", "may not start with a dot"},
      {"tab\there", "may not hold control characters"},
      {std::string(129, 'x'), "at most 128 bytes"},
  };
  for (const auto& [name, reason] : cases) {
    // Both commands must refuse each name with 2.
    for (const char* command : {"save", "apply"}) {
      const CtlRun run = Ctl({command, name});
      EXPECT_EQ(run.status, 2) << command << " " << name;
      EXPECT_NE(run.errors.find(reason), std::string::npos) << command << " " << name << ": " << run.errors;
    }
  }
  // A well-formed name with no file behind it is refused by apply with 2 too.
  const CtlRun missing = Ctl({"apply", "missing"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.errors.find("there is no profile 'missing'"), std::string::npos) << missing.errors;
  // No refusal here may create the configuration folder.
  EXPECT_FALSE(std::filesystem::exists(config)) << "nothing made for a refused name";
  // The card is stopped and waited for before its output is counted; no "record now holds" line
  // means no setting reached it.
  card->Signal(SIGTERM);
  card->WaitForExit();
  EXPECT_EQ(card->LinesHolding("record now holds"), 0);
}

TEST_F(CtlProfiles, ProfilesListsTheFoldersGoodNamesSorted) {
  // Before any save the folder does not exist, and profiles treats that as no profiles at all.
  const CtlRun none = Ctl({"profiles"});
  EXPECT_EQ(none.status, 0) << "a missing folder holds none: " << none.errors;
  EXPECT_EQ(none.output, "");
  for (const char* name : {"stage", "Band", "歌"}) ASSERT_EQ(Ctl({"save", name}).status, 0);
  // Left out of the listing: a dot name, a name not ending in .json, a folder named .json and a
  // link to a missing file. The link to stage.json is listed as linked.
  std::ofstream(profiles + "/.hidden.json") << "{}";
  std::ofstream(profiles + "/notes.txt") << "";
  std::filesystem::create_directory(profiles + "/folder.json");
  std::filesystem::create_symlink(profiles + "/stage.json", profiles + "/linked.json");
  std::filesystem::create_symlink(profiles + "/gone.json", profiles + "/dangling.json");

  const CtlRun listed = Ctl({"profiles"});
  EXPECT_EQ(listed.status, 0) << listed.errors;
  // Sorted by bytes: Band's B comes before l and s, and 歌, whose UTF-8 bytes all lie above ASCII,
  // comes last.
  EXPECT_EQ(listed.output, "Band\nlinked\nstage\n歌\n");
  const CtlRun json = Ctl({"profiles", "--json"});
  EXPECT_EQ(json.output, "[\"Band\",\"linked\",\"stage\",\"歌\"]\n");
  // A stray argument is a usage error, status 2.
  EXPECT_EQ(Ctl({"profiles", "extra"}).status, 2);
}

// Another user's link at a profile's name is never followed: a folder others may write into is
// refused whole, and a link at the name is refused in the user's own folder too.
TEST_F(CtlProfiles, ASaveNeverGoesThroughALinkAnotherUserPlaced) {
  // Lies outside the profiles folder; after each case it must still hold exactly "keep me".
  const std::string victim = folder.Path() + "/precious";
  const struct {
    const char* name;
    mode_t mode;
    const char* reason;
  } cases[] = {
      {"a folder open to everyone", 0777, "writable by other users (mode 0777)"},
      {"a folder open to the group", 0770, "writable by other users (mode 0770)"},
      {"the user's own folder", 0700, "a symbolic link"},
  };
  for (const auto& [name, mode, reason] : cases) {
    SCOPED_TRACE(name);
    // Starting each case from nothing makes the folder afresh and removes the previous case's
    // link, which create_symlink would otherwise fail on.
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(profiles);
    ::chmod(profiles.c_str(), mode);
    std::ofstream(victim) << "keep me";
    std::filesystem::create_symlink(victim, profiles + "/karaoke.json");
    // Any nonzero status passes; the reason text tells the folder check from the link check.
    const CtlRun saved = Ctl({"save", "karaoke"});
    EXPECT_NE(saved.status, 0);
    EXPECT_NE(saved.errors.find(reason), std::string::npos) << saved.errors;
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  }
}

// Names as a user types them to save, and as other programs leave them in the folder. save makes
// only a name that shows as it is; profiles lists every file all the same, its lines escaping
// what would not show as it is, its JSON UTF-8 whatever the names' bytes; apply takes what
// profiles lists.
TEST_F(CtlProfiles, SaveRefusesNamesThatDoNotShowAsTheyAreAndProfilesListsThemEscaped) {
  // Rows differ in whether save takes the name, but profiles must list each one, whether save made
  // its file or the test wrote it.
  const struct {
    std::string name;
    const char* refusal;  // why save refuses the name; null: it saves it
    std::string line;     // profiles' line
    std::string json;     // profiles --json's text for it
  } cases[] = {
      {"stage", nullptr, "stage", "stage"},
      {"歌 2", nullptr, "歌 2", "歌 2"},
      {"bad\xff\xfe", "must be UTF-8 text", "bad\\xff\\xfe", "bad\\xff\\xfe"},
      {"cut\xe6\xad", "must be UTF-8 text", "cut\\xe6\\xad", "cut\\xe6\\xad"},
      {"evil\u202Enosj.exe", "bidirectional controls", "evil\\u202enosj.exe", "evil\u202Enosj.exe"},
      {"m\u200F\u2066x\u2069\u061C", "bidirectional controls", "m\\u200f\\u2066x\\u2069\\u061c",
       "m\u200F\u2066x\u2069\u061C"},
      {"csi\xc2\x9b" "2J", "control characters", "csi\\x9b2J", "csi\xc2\x9b" "2J"},
  };
  // Every profile then holds micVol 8, so each apply below shows its effect by bringing back 8
  // after a set to 2.
  ASSERT_EQ(Ctl({"set", "micVol=8"}).status, 0);
  std::filesystem::create_directories(profiles);
  std::vector<std::pair<std::string, std::size_t>> listed;  // by the name's bytes, as profiles sorts
  // The index keeps each name tied to its row once listed is sorted by name.
  for (std::size_t at = 0; at < std::size(cases); ++at) {
    const auto& c = cases[at];
    SCOPED_TRACE(c.line);
    const CtlRun saved = Ctl({"save", c.name});
    if (c.refusal == nullptr) {
      EXPECT_EQ(saved.status, 0) << saved.errors;
    } else {
      EXPECT_EQ(saved.status, 2);
      EXPECT_NE(saved.errors.find(c.refusal), std::string::npos) << saved.errors;
      // The refusal quotes the name in the escaped form profiles prints, not as its raw bytes.
      EXPECT_NE(saved.errors.find("'" + c.line + "'"), std::string::npos) << "named escaped: " << saved.errors;
      EXPECT_FALSE(std::filesystem::exists(profiles + "/" + c.name + ".json"));
      // Writes the file that save would not, as another program might, so profiles and apply meet
      // the name anyway.
      std::ofstream(profiles + "/" + c.name + ".json") << "{\"micVol\": 8}";
    }
    listed.emplace_back(c.name, at);
  }
  // std::string compares through char_traits<char>, which orders bytes as unsigned char, so bytes
  // such as 0xff sort after ASCII.
  std::sort(listed.begin(), listed.end());

  const CtlRun lines = Ctl({"profiles"});
  const CtlRun json = Ctl({"profiles", "--json"});
  std::string expectedLines;
  Json::Value expectedJson(Json::arrayValue);
  for (const auto& [name, at] : listed) {
    expectedLines += cases[at].line + "\n";
    // The json column is the name as parsed back from profiles --json, so bytes that are not UTF-8
    // arrive as literal \xHH text.
    expectedJson.append(cases[at].json);
  }
  EXPECT_EQ(lines.output, expectedLines);
  // The raw output must be valid UTF-8 even for names whose bytes are not, before it is parsed and
  // compared as a whole array.
  EXPECT_TRUE(service::IsUtf8(json.output)) << json.output;
  EXPECT_EQ(ParseJson(json.output), expectedJson);

  // apply must take every listed name, those save refused included, and bring micVol back to 8.
  for (const auto& c : cases) {
    ASSERT_EQ(Ctl({"set", "micVol=2"}).status, 0);
    const CtlRun applied = Ctl({"apply", c.name});
    EXPECT_EQ(applied.status, 0) << c.line << ": " << applied.errors;
    EXPECT_EQ(MicVolume(), "micVol=8\n") << c.line;
  }
}

}  // namespace
}  // namespace t6::test
