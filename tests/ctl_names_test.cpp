// The names a user types, against the virtual card: the pitch on the window's scale by its alias
// and on the card's by its card name, get answering in the names asked, the English window's
// captions and value words as names, and profiles that take what set takes.
#include <gtest/gtest.h>

#include <json/value.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/ctl_run.h"
#include "support/hid_card_socket.h"
#include "support/json_document.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

class CtlNames : public testing::Test, public CtlRunner {
 protected:
  void SetUp() override {
    card_ = std::make_unique<SimProcess>(std::vector<std::string>{"--socket", Socket()});
    ASSERT_TRUE(card_->WaitForLine("listening on"));
  }

  std::string Socket() const { return folder_.Path() + "/card"; }
  std::string CtlDevice() const override { return "unix:" + Socket(); }

  std::string Written(const std::string& name, const std::string& text) {
    const std::string path = folder_.Path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  std::string Get(const std::vector<std::string>& fields) {
    std::vector<std::string> command{"get"};
    command.insert(command.end(), fields.begin(), fields.end());
    return Ctl(command).output;
  }

  TempFolder folder_;
  std::unique_ptr<SimProcess> card_;
};

struct PitchCase {
  std::vector<std::string> command;
  int status;
  const char* output;
  const char* said;  // on standard error; empty for nothing
  int eqTone;        // the card's value after it
};

// Run in this order on one card.
const PitchCase kPitchCases[] = {
    {{"set", "pitch=2"}, 0, "", "", 6},
    {{"set", "pitch=+3"}, 0, "", "", 7},
    {{"set", "pitch=-2"}, 0, "", "", 2},
    {{"set", "pitch+=1"}, 0, "", "", 3},
    {{"get", "pitch"}, 0, "pitch=-1\n", "", 3},
    {{"get", "pitch", "eqTone", "--json"}, 0, "{\"pitch\": -1, \"eqTone\": 3}\n", "", 3},
    {{"get", "eqTone", "--english"}, 0, "pitch=-1\n", "", 3},
    {{"set", "eqTone=6"}, 0, "", "", 6},
    {{"set", "eqTone=+1"}, 0, "", "", 1},
    {{"set", "pitch-=9"}, 0, "", "t6ctl set: pitch stops at -4, the bottom of its range -4..+4\n", 0},
    {{"set", "pitch=5"}, 2, "", "t6ctl set: bad value '5' for pitch: the range is -4..+4;", 0},
    {{"set", "eqTone=-1"}, 2, "", "t6ctl set: bad value '-1' for eqTone: the range is 0..8;", 0},
};

TEST_F(CtlNames, ThePitchIsTheWindowsByItsAliasAndTheCardsByItsName) {
  for (const PitchCase& c : kPitchCases) {
    SCOPED_TRACE(testing::PrintToString(c.command));
    const CtlRun run = Ctl(c.command);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(run.output, c.output);
    if (c.said[0] == '\0') {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_TRUE(run.errors.starts_with(c.said)) << run.errors;
    }
    EXPECT_EQ(Get({"eqTone"}), "eqTone=" + std::to_string(c.eqTone) + "\n");
  }
}

// A profile saved with --english holds the pitch as the window reads it, one by the card's names
// the card's number; each comes back as it was, and an older profile by the card's names too.
TEST_F(CtlNames, ProfilesKeepThePitchOnTheScaleOfTheirNames) {
  ASSERT_EQ(Ctl({"set", "eqTone=1"}).status, 0);
  const std::string english = folder_.Path() + "/english.json";
  const std::string cards = folder_.Path() + "/cards.json";
  ASSERT_EQ(Ctl({"save", english, "--english"}).status, 0);
  ASSERT_EQ(Ctl({"save", cards}).status, 0);
  EXPECT_EQ(ParseJson(Contents(english))["pitch"], -3);
  EXPECT_EQ(ParseJson(Contents(cards))["eqTone"], 1);

  const std::pair<std::string, int> applied[] = {
      {Written("window.json", "{\"pitch\": 2}"), 6}, {english, 1},
      {Written("card.json", "{\"eqTone\": 2}"), 2}, {cards, 1},
  };
  for (const auto& [profile, eqTone] : applied) {
    const CtlRun run = Ctl({"apply", profile});
    EXPECT_EQ(run.status, 0) << profile << ": " << run.errors;
    EXPECT_EQ(Get({"eqTone"}), "eqTone=" + std::to_string(eqTone) + "\n") << profile;
  }
}

TEST_F(CtlNames, GetAnswersInTheNamesAsked) {
  ASSERT_EQ(Ctl({"set", "mic-volume=5", "scene=singing"}).status, 0);
  const std::pair<std::vector<std::string>, const char*> asked[] = {
      {{"scene"}, "scene=1\n"},
      {{"mic-volume", "scene", "--json"}, "{\"mic-volume\": 5, \"scene\": 1}\n"},
      {{"micVol"}, "micVol=5\n"},
      {{"mic", "mode", "scene"}, "mic=5\nmode=1\nscene=1\n"},
      {{"mic", "mode", "--english"}, "mic-volume=5\nscene=1\n"},
  };
  for (const auto& [fields, output] : asked) EXPECT_EQ(Get(fields), output) << testing::PrintToString(fields);
  const std::string all = Get({});
  EXPECT_TRUE(all.starts_with("rebvol=")) << "with no field named, the card's names:\n" << all;
  EXPECT_NE(all.find("\neqTone=4\n"), std::string::npos) << all;
}

// What the English window calls a control, or a value, leads to it.
TEST_F(CtlNames, TheWindowsCaptionsAndValueWordsNameFieldsAndValues) {
  const CtlRun set = Ctl({"set", "correct-pitch=on", "hi-cut=3", "scene=misc", "singing-preset=sing3",
                          "other-preset=host-2", "in-ear=yes", "depth=2", "floor=7", "ctia=omtp"});
  ASSERT_EQ(set.status, 0) << set.errors;
  EXPECT_EQ(Get({"effectSwitch", "hpfCutoff", "mode", "singMode", "customMode", "erfan", "denoise_thr", "noise_ctr", "guobiao"}),
            "effectSwitch=1\nhpfCutoff=3\nmode=3\nsingMode=2\ncustomMode=1\nerfan=1\ndenoise_thr=2\nnoise_ctr=7\nguobiao=1\n");

  const CtlRun level = Ctl({"set", "level=3"});
  EXPECT_EQ(level.status, 2);
  EXPECT_EQ(level.errors,
            "t6ctl set: 'level' is the window's caption of several fields: reverb-volume or effects-volume; name one "
            "of them; try 't6ctl set --help'\n");
}

// A profile takes every value set takes, by any name of its fields.
TEST_F(CtlNames, ApplyTakesWhatSetTakes) {
  const std::string profile = Written("names.json",
                                      "{\"scene\": \"singing\", \"ducking\": \"on\", \"prompts\": false, \"in-ear\": \"yes\","
                                      " \"voice-effect-key\": \"C#\", \"other-preset\": \"host-2\", \"micVol\": \"+4\","
                                      " \"pitch\": \"-1\", \"hk-standard\": \"omtp\"}");
  const CtlRun applied = Ctl({"apply", profile});
  ASSERT_EQ(applied.status, 0) << applied.errors;
  EXPECT_EQ(Get({"mode", "dondge_en", "promptSwitch", "erfan", "effectTone", "customMode", "micVol", "eqTone", "guobiao"}),
            "mode=1\ndondge_en=1\npromptSwitch=0\nerfan=1\neffectTone=1\ncustomMode=1\nmicVol=4\neqTone=3\nguobiao=1\n");
}

// A profile that is no JSON is refused in one sentence: the parser's first reason, where it is.
TEST_F(CtlNames, ABrokenProfileIsOneSentenceWithItsPlace) {
  const std::pair<const char*, const char*> broken[] = {
      {"x", "value, object or array expected at line 1, column 1"},
      {"{\"micVol\": 3", "missing ',' or '}' in object declaration at line 1, column 13"},
      {"{\n  \"micVol\": 3,\n}", "missing '}' or object member name at line 3, column 1"},
  };
  for (const auto& [text, reason] : broken) {
    const CtlRun run = Ctl({"apply", Written("broken.json", text)});
    EXPECT_EQ(run.status, 2) << text;
    EXPECT_EQ(run.errors, std::string("t6ctl apply: not a JSON profile: ") + reason + "; try 't6ctl apply --help'\n");
  }
}

}  // namespace
}  // namespace t6::test
