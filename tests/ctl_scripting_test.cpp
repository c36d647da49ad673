/*
 * Drives the built t6ctl program as a separate process and checks what a script relies on: exit
 * statuses, standard output, and one-line messages on standard error. The first two tests start no
 * card. The CtlScripting fixture starts a simulated card listening on a Unix socket in a temporary
 * folder, and its CardCtl helpers put the device and timeout options after the command. Tests
 * change values with set, read them back with get, and save and apply JSON profiles. Each --trace
 * line on standard error shows which records apply sent. CardLines stops the card, so it can only
 * come last in a test.
 */
#include <gtest/gtest.h>

#include <json/reader.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/service/version_service.h"
#include "support/ctl_run.h"
#include "support/json_document.h"
#include "support/table_fields.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

// Runs the binary named by the T6CTL_PATH macro until it exits, and returns its status and both
// output streams.
CtlRun Ctl(const std::vector<std::string>& arguments) { return RunToEnd(T6CTL_PATH, arguments); }

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, because the
// stream then yields no characters.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Usage errors as a script meets them: exit 2, one line naming the command and the fault and
// pointing to its --help, nothing on standard output, no card looked for.
TEST(CtlCommandLine, AUsageErrorIsOneLine) {
  // Each entry pairs refused arguments with the command the message must name. The command is
  // empty when the fault comes before any command is known: no command, an unknown option, a bad
  // --timeout or an unknown command. Otherwise it is a space and the command, so " get" expects
  // the message to start "t6ctl get: " and end "; try 't6ctl get --help'".
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{}, ""},         {{"--bogus", "info"}, ""}, {{"info", "--timeout"}, ""}, {{"--timeout=x", "info"}, ""},
      {{"dance"}, ""},  {{"info", "extra"}, " info"}, {{"get", "loudness"}, " get"}, {{"set", "ducking=2"}, " set"},
      {{"info", "--yes"}, " info"}, {{"help", "dance"}, " help"},
  };
  for (const auto& [arguments, command] : refused) {
    const CtlRun run = Ctl(arguments);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
    EXPECT_EQ(run.output, "") << testing::PrintToString(arguments);
    // Exactly one newline on standard error means the whole message is a single line.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_TRUE(run.errors.starts_with("t6ctl" + command + ": ")) << run.errors;
    EXPECT_TRUE(run.errors.ends_with("; try 't6ctl" + command + " --help'\n")) << run.errors;
  }
}

TEST(CtlCommandLine, HelpVersionAndFieldsNeedNoCard) {
  const CtlRun version = Ctl({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.output.starts_with("t6ctl ")) << version.output;
  const CtlRun help = Ctl({"help", "apply"});
  EXPECT_EQ(help.status, 0);
  // The help command and the --help option must print identical text.
  EXPECT_EQ(Ctl({"apply", "--help"}).output, help.output);
  EXPECT_NE(help.output.find("apply FILE|-"), std::string::npos) << help.output;

  const CtlRun table = Ctl({"fields"});
  EXPECT_EQ(table.status, 0);
  EXPECT_TRUE(table.output.starts_with("FIELD ")) << table.output;
  // The plain table puts a record name and its alias in padded columns, so the run of spaces is
  // part of the expected output.
  EXPECT_NE(table.output.find("dondge_en         ducking"), std::string::npos) << table.output;
  // The table has one heading plus one row per name from TableFieldNames, so a field added without
  // a row fails here.
  EXPECT_EQ(LineCount(table.output), TableFieldNames().size() + 1) << "a heading and every field";

  const CtlRun json = Ctl({"fields", "--json"});
  EXPECT_EQ(json.status, 0) << json.errors;
  const Json::Value fields = ParseJson(json.output);
  ASSERT_TRUE(fields.isArray());
  // Each element must carry exactly these members, even where a value is null, as with the
  // firmware and caption checks below.
  const std::set<std::string> members = {"name", "alias", "caption", "min", "max", "record", "firmware", "meaning", "values", "window"};
  std::vector<std::string> names;
  std::map<std::string, Json::Value> byName;
  for (const Json::Value& field : fields) {
    EXPECT_EQ(Members(field), members);
    names.push_back(field["name"].asString());
    byName[names.back()] = field;
  }
  EXPECT_EQ(names, TableFieldNames()) << "every field, in record order";
  EXPECT_EQ(byName["rebvol"]["firmware"].asString(), "1.0.1");
  EXPECT_TRUE(byName["rebvol"]["max"].isInt());
  EXPECT_EQ(byName["texiaoIdx[3]"]["alias"].asString(), "effect-bottom");
  EXPECT_TRUE(byName["texiaoIdx[3]"]["firmware"].isNull()) << "any firmware";
  EXPECT_EQ(byName["noise_ctr"]["firmware"].asString(), "1.0.4");
  EXPECT_EQ(byName["mode"]["values"][1].asString(), "singing") << "scene";
  EXPECT_EQ(byName["eqTone"]["window"]["min"].asInt(), -4) << "pitch";
  // The window member also lists the names under which the window shows the field.
  EXPECT_EQ(byName["eqTone"]["window"]["names"], ParseJson("[\"pitch\"]")) << "the names that read it so";
  EXPECT_EQ(byName["effectSwitch"]["caption"].asString(), "Correct Pitch");
  EXPECT_TRUE(byName["sample_rate"]["caption"].isNull()) << "the window has no control for it";
  // The table's columns run record name, alias, caption, each padded.
  EXPECT_NE(table.output.find("effectSwitch      voice-effect           correct-pitch "), std::string::npos) << table.output;
}

// A virtual card in its own process, and t6ctl run against it with options after the command.
class CtlScripting : public testing::Test {
 protected:
  // The socket option goes first so the caller's options follow it. Waiting for "listening on"
  // means no t6ctl run can start before the socket exists.
  void StartCard(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--socket", folder.Path() + "/card"});
    card = std::make_unique<SimProcess>(options);
    ASSERT_TRUE(card->WaitForLine("listening on"));
  }

  CtlRun CardCtl(std::vector<std::string> arguments) {
    // A five-second timeout. Appending these after the command also checks that options are
    // accepted after it.
    arguments.insert(arguments.end(), {"--device=unix:" + folder.Path() + "/card", "--timeout=5"});
    return Ctl(arguments);
  }

  // t6ctl reading a profile from its standard input.
  CtlRun CardCtlWithInput(const std::string& input, const std::vector<std::string>& arguments) {
    // The profile is written to a file that the shell redirects into t6ctl, so the program reads
    // it from standard input. Each argument is single-quoted so the shell passes it as one word.
    const std::string file = folder.Path() + "/input.json";
    std::ofstream(file) << input;
    std::string command = std::string(T6CTL_PATH) + " --device=unix:" + folder.Path() + "/card --timeout=5";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    return RunToEnd("/bin/sh", {"-c", command + " < " + file});
  }

  // Ends the card and counts its lines holding `text`.
  int CardLines(const std::string& text) {
    // The card is terminated and waited for before its lines are counted, so its output is
    // complete and the fixture cannot send anything more afterwards.
    card->Signal(SIGTERM);
    card->WaitForExit();
    return card->LinesHolding(text);
  }

  TempFolder folder;
  std::unique_ptr<SimProcess> card;
};

TEST_F(CtlScripting, GetNamesFieldsInTheOrderAsked) {
  StartCard();
  // One field is set by its alias and one by its record name. get must then echo each one under
  // the name asked.
  ASSERT_EQ(CardCtl({"set", "mic-volume=7", "ducking=1"}).status, 0);
  const CtlRun lines = CardCtl({"get", "ducking", "micVol", "texiaoIdx[0]"});
  EXPECT_EQ(lines.status, 0) << lines.errors;
  // texiaoIdx[0] was never set, so its 1 is the value the simulated card starts with.
  EXPECT_EQ(lines.output, "ducking=1\nmicVol=7\ntexiaoIdx[0]=1\n") << "each by the name asked";
  // --english prints aliases even for names asked by record name: micVol becomes mic-volume and
  // dondge_en becomes ducking.
  const CtlRun english = CardCtl({"get", "micVol", "dondge_en", "--english"});
  EXPECT_EQ(english.output, "mic-volume=7\nducking=1\n");
  const CtlRun json = CardCtl({"get", "--json", "micVol", "ducking"});
  const Json::Value object = ParseJson(json.output);
  // In JSON the keys are the names asked and the values are numbers, not strings.
  EXPECT_EQ(Members(object), (std::set<std::string>{"micVol", "ducking"}));
  EXPECT_TRUE(object["micVol"].isInt());
  EXPECT_EQ(object["micVol"].asInt(), 7);
}

TEST_F(CtlScripting, JsonOfInfoGetAndBattery) {
  // The name mixes non-ASCII text and quotes to test JSON escaping. The raw battery reading 372
  // must come out below as 3.72 volts.
  StartCard({"--name", "声卡 \"t6\"", "--battery-interval-ms", "100", "--battery-raw", "372"});
  const CtlRun info = CardCtl({"info", "--json"});
  EXPECT_EQ(info.status, 0) << info.errors;
  const Json::Value identity = ParseJson(info.output);
  EXPECT_EQ(Members(identity),
            (std::set<std::string>{"name", "model", "manufacturer", "serial", "firmware", "hardware"}));
  EXPECT_EQ(identity["name"].asString(), "声卡 \"t6\"");
  EXPECT_EQ(identity["firmware"].asString(), "1.0.4");

  const CtlRun get = CardCtl({"get", "--json"});
  const Json::Value settings = ParseJson(get.output);
  // FieldsKnownTo(104) counts the fields of firmware 1.0.4, which the identity check above shows
  // is the version this card reports.
  EXPECT_EQ(settings.size(), FieldsKnownTo(104)) << "every field of the card's firmware, 1.0.4";
  for (const std::string& name : settings.getMemberNames()) EXPECT_TRUE(settings[name].isInt()) << name;

  const CtlRun battery = CardCtl({"battery", "--json"});
  EXPECT_EQ(battery.status, 0) << battery.errors;
  const Json::Value volts = ParseJson(battery.output);
  EXPECT_EQ(Members(volts), std::set<std::string>{"volts"});
  EXPECT_TRUE(volts["volts"].isDouble());
  // The raw 372 counts hundredths of a volt: 372 / 100 = 3.72.
  EXPECT_DOUBLE_EQ(volts["volts"].asDouble(), 3.72);
}

TEST_F(CtlScripting, CheckUpdateJson) {
  StartCard();
  service::VersionConfig config;
  // A local version service offers a 1000-byte image as 1.0.5. t6ctl finds the service through
  // T6_VERSION_SERVICE_URL, which the child process inherits from this process.
  config.firmware = std::vector<std::uint8_t>(1000, 0x5A);
  config.firmwareVersion = "1.0.5";
  config.description = "修复噪音\n";
  std::string error;
  auto service = service::VersionService::Start(config, 0, error);
  ASSERT_TRUE(service) << error;
  setenv("T6_VERSION_SERVICE_URL", service->CheckUrl().c_str(), 1);
  const CtlRun offered = CardCtl({"check-update", "--json"});
  // The replacement service, started from an empty config, offers nothing, so the card's 1.0.4 is
  // reported as current.
  service = service::VersionService::Start({}, 0, error);
  ASSERT_TRUE(service) << error;
  setenv("T6_VERSION_SERVICE_URL", service->CheckUrl().c_str(), 1);
  const CtlRun none = CardCtl({"check-update", "--json"});
  // Once the service is gone its URL reaches nothing, and the check must fail with status 5 and
  // print no output.
  service.reset();
  const CtlRun unreachable = CardCtl({"check-update", "--json"});
  // The variable is removed before any expectation is checked, so later tests in this process
  // never see it.
  unsetenv("T6_VERSION_SERVICE_URL");

  EXPECT_EQ(offered.status, 0) << offered.errors;
  const Json::Value offer = ParseJson(offered.output);
  EXPECT_EQ(Members(offer), (std::set<std::string>{"update", "current", "version", "description", "size", "sha256"}));
  EXPECT_TRUE(offer["update"].asBool());
  EXPECT_EQ(offer["description"].asString(), "修复噪音\n");
  EXPECT_TRUE(offer["size"].isIntegral());
  EXPECT_EQ(offer["size"].asInt(), 1000);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(ParseJson(none.output), ParseJson("{\"update\": false, \"current\": \"1.0.4\"}"));
  EXPECT_EQ(unreachable.status, 5);
  EXPECT_EQ(unreachable.output, "");
}

TEST_F(CtlScripting, SaveThenApplyRestoresEveryReportedField) {
  StartCard();
  const std::string profile = folder.Path() + "/stage.json";
  // One field in each of the three records changes: reverb (rebvol), settings (micVol, noise_ctr)
  // and effects (texiaoIdx[2]).
  ASSERT_EQ(CardCtl({"set", "rebvol=5", "micVol=8", "noise_ctr=9", "texiaoIdx[2]=30"}).status, 0);
  const CtlRun saved = CardCtl({"save", profile});
  ASSERT_EQ(saved.status, 0) << saved.errors;
  const Json::Value document = ParseJson(Contents(profile));
  EXPECT_EQ(document["model"].asString(), "t6");
  EXPECT_EQ(document["firmware"].asString(), "1.0.4");
  // Two more members than fields: the model and the firmware.
  EXPECT_EQ(document.size(), FieldsKnownTo(104) + 2) << "every field of firmware 1.0.4, the model and the firmware";
  const std::string before = CardCtl({"get"}).output;

  // The second set changes all three records again, so applying the profile must rewrite each one.
  ASSERT_EQ(CardCtl({"set", "rebvol=0", "mode=2", "noise_ctr=1", "texiaoVol=0", "texiaoIdx[2]=1"}).status, 0);
  ASSERT_NE(CardCtl({"get"}).output, before);
  // --trace comes before the command here and after it on the second apply, so both placements are
  // checked.
  const CtlRun applied = CardCtl({"--trace", "apply", profile});
  EXPECT_EQ(applied.status, 0) << applied.errors;
  EXPECT_EQ(CardCtl({"get"}).output, before);

  const CtlRun again = CardCtl({"apply", profile, "--trace"});
  EXPECT_EQ(again.status, 0) << again.errors;
  // The first apply must send all three setting commands, one per differing record. The second
  // apply finds the card already matching and must send none.
  for (const char* sent : {"setpara\n", "SetAdvanced\n", "SetTexiao\n"}) {
    EXPECT_NE(applied.errors.find(sent), std::string::npos) << sent << " each record that differed";
    EXPECT_EQ(again.errors.find(sent), std::string::npos) << sent << " an equal profile sends nothing";
  }
}

TEST_F(CtlScripting, ApplySendsOnlyTheRecordsThatDiffer) {
  StartCard();
  // The profile mixes an alias with a record name and names another model. That model does not
  // make apply refuse it; it exits with status 0 all the same.
  const CtlRun applied = CardCtlWithInput("{\"mic-volume\": 3, \"rebvol\": 8, \"model\": \"another\"}", {"apply", "-", "--trace"});
  EXPECT_EQ(applied.status, 0) << applied.errors;
  EXPECT_NE(applied.errors.find("SetAdvanced\n"), std::string::npos) << "the settings record, which differed";
  EXPECT_EQ(applied.errors.find("setpara\n"), std::string::npos) << "the reverb already held 8";
  EXPECT_EQ(applied.errors.find("SetTexiao\n"), std::string::npos);
  // Exactly one record written, matching the single SetAdvanced in the trace.
  EXPECT_EQ(CardLines("record now holds"), 1);
}

TEST_F(CtlScripting, ABadProfileSendsNothing) {
  // The card reports 1.0.3, so a field that needs 1.0.4 is refused.
  StartCard({"--firmware-version", "1.0.3"});
  const std::string profile = folder.Path() + "/bad.json";
  // Each profile is paired with text its message must contain. Every one must be refused with
  // status 2 before a settings record goes out. An alias together with its own record name gives
  // "given twice", while the same key repeated fails as JSON.
  const std::pair<const char*, const char*> refused[] = {
      {"{\"micVol\": 3, \"rebvol\": 17}", "bad value 17 for rebvol: the range is 0..16"},
      {"{\"micVol\": 3, \"volume\": 1}", "unknown field 'volume'"},
      {"{\"micVol\": \"loud\"}", "bad value \"loud\" for micVol"},
      {"{\"scene\": \"dancing\"}", "bad value \"dancing\" for scene: the range is 0..3, or chat, singing, mc, other"},
      {"{\"micVol\": true}", "bad value true for micVol"},
      {"{\"level\": 3}", "'level' is the window's caption of several fields"},
      {"{\"micVol\": 3.5}", "bad value 3.5 for micVol"},
      {"{\"micVol\": 18446744073709551615}", "bad value 18446744073709551615 for micVol"},  // past a signed 64-bit
      {"{\"micVol\": -1e300}", "bad value -1e+300 for micVol"},
      {"{\"micVol\": 3, \"mic-volume\": 3}", "micVol is given twice"},
      {"{\"micVol\": 3, \"micVol\": 4}", "not a JSON profile"},
      {"[1, 2]", "a profile is one JSON object"},
      {"{\"micVol\": 3", "not a JSON profile"},
      {"{\"micVol\": 3, \"noise-floor-range\": 2}", "t6ctl apply: noise-floor-range is not known to firmware 1.0.3: it needs 1.0.4 or later"},
  };
  for (const auto& [text, message] : refused) {
    std::ofstream(profile) << text;
    const CtlRun run = CardCtl({"apply", profile, "--trace"});
    EXPECT_EQ(run.status, 2) << text;
    EXPECT_NE(run.errors.find(message), std::string::npos) << text << " -> " << run.errors;
    EXPECT_EQ(run.errors.find("SetAdvanced\n"), std::string::npos) << text;
  }
  EXPECT_EQ(CardCtl({"apply", folder.Path() + "/missing.json"}).status, 2);
  // Across all the refused profiles and the missing file, the card stored no record.
  EXPECT_EQ(CardLines("record now holds"), 0);
}

TEST_F(CtlScripting, SaveReplacesTheFileWhole) {
  StartCard();
  const std::string profile = folder.Path() + "/profile.json";
  // A 10000-byte file with its own mode set. The save must replace all of it rather than write
  // over its start, and the mode must be kept.
  std::ofstream(profile) << std::string(10000, 'x');
  std::filesystem::permissions(profile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
  ASSERT_EQ(CardCtl({"save", profile, "--english"}).status, 0);
  const Json::Value document = ParseJson(Contents(profile));
  // With --english the profile is written under aliases, so ducking is present and its record name
  // dondge_en is not.
  EXPECT_EQ(document["ducking"].asInt(), 0);
  EXPECT_FALSE(document.isMember("dondge_en"));
  EXPECT_EQ(std::filesystem::status(profile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
  // A path in a folder that does not exist must fail with status 2 and no card involved in the
  // fault.
  const CtlRun refused = CardCtl({"save", folder.Path() + "/no/such/folder/profile.json"});
  EXPECT_EQ(refused.status, 2) << "a local file's fault";
  EXPECT_NE(refused.errors.find("cannot write"), std::string::npos) << refused.errors;
  std::size_t files = 0;
  // Counting the folder's entries after both saves shows that neither the good save nor the
  // refused one left another file behind.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  EXPECT_EQ(files, 3u) << "the socket, its lock and the profile: no temporary file left";
}

}  // namespace
}  // namespace t6::test
