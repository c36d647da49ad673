/*
 * Checks the t6ctl command line from the words typed to a prepared Job, along with the field text
 * the tool prints and parses. Read turns words into Options, Prepare adds PrepareJob's checks on
 * top of that (including reading an image file), and Answer keeps only the help or version text.
 * FieldValues builds a CardState with just its records, received set and firmware number, so that
 * ReportedFieldValues can be tested alone. Field names, aliases and window captions are resolved
 * through the same table. Further tests check that every help text fits eighty columns and that
 * the README's field table matches FieldTable.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "ctl/commands/commands.h"
#include "ctl/commands/job.h"
#include "ctl/commands/options.h"
#include "ctl/text/field_list.h"
#include "ctl/text/record_text.h"
#include "support/table_fields.h"

namespace t6::ctl {
namespace {

// Every record reported, by a card with firmware `firmware`.
std::vector<FieldValue> FieldValues(const CardRecords& records, int firmware, RecordSet received = {true, true, true}) {
  // Only these three members are set; every other member of CardState keeps its default.
  CardState state;
  state.records = records;
  state.received = received;
  state.firmwareNumber = firmware;
  return ReportedFieldValues(state);
}

TEST(CtlRecordText, ListsEveryFieldTheCardKnowsInRecordOrder) {
  CardRecords records;
  records.reverb = {1, 2, 3, 4};
  records.advanced.noise_ctr = 7;
  records.texiao = {5, {6, 7, 8, 9}};
  // Firmware 104 lists every field it knows, with records in the order reverb, advanced, texiao.
  // mode is the advanced record's first field and shows its default 0.
  const std::string full = FormatLines(FieldValues(records, 104));
  EXPECT_TRUE(full.starts_with("rebvol=1\ndelay=2\nhpfCutoff=3\nlpfCutoff=4\nmode=0\n")) << full;
  EXPECT_TRUE(full.ends_with("noise_ctr=7\ntexiaoVol=5\ntexiaoIdx[0]=6\ntexiaoIdx[1]=7\ntexiaoIdx[2]=8\ntexiaoIdx[3]=9\n"))
      << full;
  EXPECT_EQ(test::LineCount(full), test::FieldsKnownTo(104));

  // Firmware 103 does not know noise_ctr, so that field disappears and the line count drops with
  // it.
  const std::string older = FormatLines(FieldValues(records, 103));
  EXPECT_EQ(older.find("noise_ctr"), std::string::npos) << "older firmware has no such field";
  EXPECT_EQ(test::LineCount(older), test::FieldsKnownTo(103));
  EXPECT_LT(test::FieldsKnownTo(103), test::FieldsKnownTo(104));

  EXPECT_TRUE(FormatJson(FieldValues(records, 104)).starts_with("{\"rebvol\": 1, \"delay\": 2, ")) << FormatJson(FieldValues(records, 104));
  EXPECT_TRUE(FormatJson(FieldValues(records, 104)).ends_with("\"texiaoIdx[3]\": 9}\n"));

  // A record marked not received is left out completely. {false, true, true} starts at mode, and
  // {true, false, false} keeps only the four reverb fields.
  const std::string withoutReverb = FormatLines(FieldValues(records, 104, {false, true, true}));
  EXPECT_TRUE(withoutReverb.starts_with("mode=0\n")) << "a record the card did not send is not shown";
  EXPECT_EQ(FormatJson(FieldValues(records, 104, {true, false, false})),
            "{\"rebvol\": 1, \"delay\": 2, \"hpfCutoff\": 3, \"lpfCutoff\": 4}\n");
}

TEST(CtlRecordText, AssignmentsAreCheckedAgainstTheFieldRange) {
  // An empty value, a value that is not a number and a negative value all get the range message. A
  // word with no '=' gets the FIELD=VALUE hint.
  const std::pair<const char*, const char*> refused[] = {
      {"volume=3", "unknown field 'volume'"},  {"rebvol=17", "rebvol: the range is 0..16"},
      {"delay=0", "delay: the range is 1..20"}, {"texiaoIdx[2]=37", "texiaoIdx[2]: the range is 1..36"},
      {"micVol=", "micVol: the range is 0..9"}, {"micVol=x", "micVol: the range is 0..9"},
      {"micVol=-1", "micVol: the range is 0..9"}, {"micVol", "expected FIELD=VALUE"},
  };
  for (const auto& [text, message] : refused) {
    std::string error;
    EXPECT_FALSE(ParseAssignment(text, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
  }
  std::string error;
  const auto assignment = ParseAssignment("texiaoIdx[3]=36", error);
  ASSERT_TRUE(assignment);
  // The table's Find takes the alias "effect-bottom" and returns the same field as texiaoIdx[3].
  EXPECT_EQ(assignment->target.field, t6::DefaultTable().Find("effect-bottom"));
  EXPECT_EQ(assignment->value, 36);
}

// The command line read into options; what is wrong with it, or its answer, in `text`.
std::optional<Options> Read(const std::vector<std::string>& words, std::string& text) {
  Options options;
  const cli::ParseResult read = ParseCommandLine(words, options);
  text = read.text;
  if (read.kind != cli::ParseResult::Kind::kGoOn) return std::nullopt;
  return options;
}

// PrepareJob runs only on a good parse, and both steps report through the same `error`.
std::optional<Job> Prepare(const std::vector<std::string>& words, std::string& error) {
  const auto options = Read(words, error);
  return options ? PrepareJob(*options, error) : std::nullopt;
}

// What --help, --version or the help command answers.
std::optional<std::string> Answer(const std::vector<std::string>& words) {
  Options options;
  const cli::ParseResult read = ParseCommandLine(words, options);
  if (read.kind != cli::ParseResult::Kind::kAnswer) return std::nullopt;
  return read.text;
}

TEST(CtlArguments, BadInputIsRefusedBeforeTheCardIsTouched) {
  const std::string folder = testing::TempDir();
  const std::string empty = folder + "/empty.bin";
  const std::string big = folder + "/big.bin";
  std::ofstream(empty, std::ios::binary).close();
  // This file is one byte over 98304, which GoodInputMakesAJob accepts, so it tests the size
  // limit.
  std::ofstream(big, std::ios::binary) << std::string(98305, 'x');
  // The refusals include play 0 and play 37, which fall on either side of 1..36 (36 passes below).
  // A directory given as the image is refused too.
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--timeout", "0", "info"},
      {"--timeout", "ten", "info"},
      {"--device"},
      {"--bogus", "info"},
      {"dance"},
      {"info", "extra"},
      {"get", "--xml"},
      {"set"},
      {"mix", "maybe"},
      {"charge"},
      {"play", "0"},
      {"play", "37"},
      {"play", "3x"},
      {"flash"},
      {"flash", folder + "/missing.bin"},
      {"flash", empty},
      {"flash", big},
      {"flash", folder},
  };
  for (const auto& words : refused) {
    std::string error;
    EXPECT_FALSE(Prepare(words, error)) << testing::PrintToString(words);
    EXPECT_FALSE(error.empty());
  }
}

TEST(CtlArguments, GoodInputMakesAJob) {
  const std::string image = testing::TempDir() + "/image.bin";
  std::ofstream(image, std::ios::binary) << std::string(98304, 'x');
  std::string error;
  // Root options come before the command and --yes after the image path, and the image is read
  // whole.
  const auto flash = Prepare({"--device", "unix:/tmp/x", "--timeout", "3", "--trace", "flash", image, "--yes"}, error);
  ASSERT_TRUE(flash) << error;
  EXPECT_EQ(flash->image.size(), 98304u);
  const auto set = Prepare({"set", "micVol=9", "rebvol=0"}, error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->assignments.size(), 2u);
  const auto play = Prepare({"play", "36"}, error);
  ASSERT_TRUE(play) << error;
  EXPECT_EQ(play->value, 36);
}

// flags holds kFlag bits ORed together. timeout is 10 in every case that does not set it.
struct FormCase {
  std::vector<std::string> words;
  std::string device;
  int timeout;
  bool trace;
  unsigned flags;
  std::string command;
  std::vector<std::string> arguments;
};

TEST(CtlArguments, OptionsStandAnywhereInEitherForm) {
  // "--device=unix:/a=b" is split only at its first '='. After "--", words such as "--json" and
  // "--odd-name" become arguments. "micVol=-1" passes here because its range is checked only when
  // the job is prepared.
  const FormCase cases[] = {
      {{"--device", "unix:/x", "info"}, "unix:/x", 10, false, 0, "info", {}},
      {{"--device=unix:/x", "info"}, "unix:/x", 10, false, 0, "info", {}},
      {{"info", "--device", "unix:/x"}, "unix:/x", 10, false, 0, "info", {}},
      {{"info", "--device=unix:/a=b"}, "unix:/a=b", 10, false, 0, "info", {}},
      {{"get", "micVol", "--timeout=3", "--trace", "rebvol"}, "", 3, true, 0, "get", {"micVol", "rebvol"}},
      {{"--json", "get"}, "", 10, false, kFlagJson, "get", {}},
      {{"flash", "--yes", "f.bin", "--force"}, "", 10, false, kFlagYes | kFlagForce, "flash", {"f.bin"}},
      {{"apply", "-"}, "", 10, false, 0, "apply", {"-"}},
      {{"apply", "--", "--odd-name"}, "", 10, false, 0, "apply", {"--odd-name"}},
      {{"--", "set", "--json"}, "", 10, false, 0, "set", {"--json"}},
      {{"set", "micVol=-1"}, "", 10, false, 0, "set", {"micVol=-1"}},
  };
  for (const FormCase& form : cases) {
    std::string error;
    const auto options = Read(form.words, error);
    ASSERT_TRUE(options) << testing::PrintToString(form.words) << ": " << error;
    EXPECT_EQ(options->device, form.device) << testing::PrintToString(form.words);
    EXPECT_EQ(options->timeoutSeconds, form.timeout) << testing::PrintToString(form.words);
    EXPECT_EQ(options->trace, form.trace) << testing::PrintToString(form.words);
    EXPECT_EQ(options->commandFlags, form.flags) << testing::PrintToString(form.words);
    EXPECT_EQ(options->command, form.command) << testing::PrintToString(form.words);
    EXPECT_EQ(options->arguments, form.arguments) << testing::PrintToString(form.words);
  }
}

TEST(CtlArguments, EachUsageErrorSaysWhatIsWrong) {
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{}, "no command given"},
      {{"--bogus", "info"}, "unknown option --bogus"},
      {{"info", "--bogus=1"}, "unknown option --bogus"},
      {{"-x", "info"}, "unknown option -x"},
      {{"info", "--device"}, "--device needs a value"},
      {{"--device=", "info"}, "--device needs a value"},
      {{"--timeout=0", "info"}, "bad --timeout '0'"},
      {{"--trace=yes", "info"}, "--trace takes no value"},
      {{"--json=1", "get"}, "--json takes no value"},
      {{"dance"}, "unknown command 'dance'"},
      {{"info", "--yes"}, "--yes does not apply here"},
      {{"set", "--json", "micVol=1"}, "--json does not apply here"},
      {{"get", "loudness"}, "unknown field 'loudness'"},
      {{"save"}, "expected one file"},
      {{"save", "a", "b"}, "expected one file"},
      {{"apply"}, "expected one file"},
      {{"fields", "micVol"}, "unexpected argument 'micVol'"},
      {{"help", "dance"}, "unknown command 'dance'"},
      {{"help", "get", "set"}, "expected one command"},
      {{"dance", "--help"}, "unknown command 'dance'"},
  };
  for (const auto& [words, message] : refused) {
    std::string error;
    EXPECT_FALSE(Prepare(words, error)) << testing::PrintToString(words);
    EXPECT_NE(error.find(message), std::string::npos) << testing::PrintToString(words) << " -> " << error;
    // Each usage error must fit on a single line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(CtlArguments, HelpAndVersionAnswerWhereverTheyStand) {
  // --help is answered wherever it stands, even after "volume=3", which would otherwise be refused
  // as an unknown field.
  const std::pair<std::vector<std::string>, const char*> asked[] = {
      {{"--help"}, "usage: t6ctl [--device ADDR]"},
      {{"help"}, "commands:"},
      {{"help", "get"}, "get [FIELD...] [--json] [--english]"},
      {{"get", "-h"}, "get [FIELD...] [--json] [--english]"},
      {{"--device", "unix:/x", "apply", "--help"}, "apply FILE|-"},
      {{"set", "volume=3", "--help"}, "set FIELD=VALUE..."},
      {{"--version"}, "t6ctl "},
      {{"info", "--version"}, "t6ctl "},
  };
  for (const auto& [words, start] : asked) {
    const auto text = Answer(words);
    ASSERT_TRUE(text) << testing::PrintToString(words);
    EXPECT_NE(text->find(start), std::string::npos) << *text;
  }
  std::string error;
  // Like the shared conventions, -h does not excuse an unknown option that follows it.
  EXPECT_FALSE(Read({"-h", "--bogus", "x"}, error)) << "-h does not excuse an unknown option";
  EXPECT_TRUE(Read({"get", "micVol"}, error)) << "no help asked for";
  EXPECT_TRUE(error.empty());
}

TEST(CtlArguments, FieldsAreNamedByNameOrAlias) {
  std::string error;
  // Both an alias ("ducking", "in-ear-monitor") and a plain name are accepted. `typed` keeps the
  // word exactly as given.
  const auto get = Prepare({"get", "ducking", "micVol", "in-ear-monitor", "--json", "--english"}, error);
  ASSERT_TRUE(get) << error;
  ASSERT_EQ(get->fields.size(), 3u);
  EXPECT_EQ(get->fields[0].named.field->name, "dondge_en");
  EXPECT_EQ(get->fields[1].named.field->name, "micVol");
  EXPECT_EQ(get->fields[2].named.field->name, "erfan");
  EXPECT_EQ(get->fields[0].typed, "ducking");
  EXPECT_TRUE(get->json && get->english);
  const auto set = Prepare({"set", "ducking=1", "effect-bottom=36"}, error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->assignments[0].target.field->name, "dondge_en");
  EXPECT_EQ(set->assignments[1].target.field->name, "texiaoIdx[3]");
  // ducking is a switch, so its range is 0..1 and 2 is refused.
  EXPECT_FALSE(ParseAssignment("ducking=2", error));
  EXPECT_NE(error.find("bad value '2' for ducking: the range is 0..1"), std::string::npos) << error;
}

// What the English window calls a control, lower-cased with hyphens for spaces, names its field
// wherever a field is named; a caption the window gives several fields names none of them.
TEST(CtlArguments, TheEnglishWindowsCaptionsNameFields) {
  const std::pair<const char*, const char*> captions[] = {
      {"correct-pitch", "effectSwitch"}, {"prompts", "promptSwitch"},     {"ctia", "guobiao"},
      {"depth", "denoise_thr"},          {"floor", "noise_ctr"},          {"in-ear", "erfan"},
      {"hi-cut", "hpfCutoff"},           {"lo-cut", "lpfCutoff"},         {"pitch-correction", "effectTone"},
      {"mic", "micVol"},                 {"stream", "recordVol"},         {"noise-reduction", "denoise_switch"},
  };
  for (const auto& [caption, field] : captions) {
    std::string error;
    const auto asked = ParseAskedField(caption, error);
    ASSERT_TRUE(asked) << caption << ": " << error;
    EXPECT_EQ(asked->named.field->name, field) << caption;
    // A caption must work with ParseFlip unless its field is not a switch.
    EXPECT_TRUE(ParseFlip(caption, error) || !IsSwitch(*asked->named.field)) << caption << ": " << error;
  }
  // A caption shared by several fields is refused for both get and set, and the error names the
  // fields it could mean.
  const std::pair<const char*, const char*> shared[] = {
      {"level", "reverb-volume or effects-volume"},
      {"preset", "chat-preset, singing-preset, mc-preset or other-preset"},
  };
  for (const auto& [caption, fields] : shared) {
    std::string error;
    EXPECT_FALSE(Prepare({"get", caption}, error)) << caption;
    EXPECT_NE(error.find(fields), std::string::npos) << error;
    EXPECT_FALSE(Prepare({"set", std::string(caption) + "=1"}, error)) << caption;
  }
}

// A terminal of 80 columns shows every help whole.
TEST(CtlArguments, EveryHelpFitsEightyColumns) {
  // The texts are the root's --help plus every command's help, reached through the help command.
  std::vector<std::string> texts{*Answer({"--help"})};
  for (const CommandInfo& command : Commands()) texts.push_back(*Answer({"help", std::string(command.name)}));
  for (const std::string& text : texts) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  // The get usage is too long for the usage line, so it moves whole onto an indented line of its
  // own.
  EXPECT_NE(Answer({"get", "--help"})->find("\n             get [FIELD...] [--json] [--english]\n"), std::string::npos)
      << "a command too long for the usage line goes whole under it";
}

// The README shows t6ctl fields as it prints it.
TEST(CtlFields, TheReadmesTableIsTheCommandsOwn) {
  // The README path is a compile-time definition. The reading skips to the "### The fields"
  // heading, takes the lines indented by four spaces with the indent removed, and stops at the
  // first unindented line after the table begins.
  std::ifstream readme(T6_README_PATH);
  ASSERT_TRUE(readme);
  std::string line;
  while (std::getline(readme, line) && line != "### The fields") {
  }
  std::string shown;
  bool inTable = false;
  while (std::getline(readme, line)) {
    if (line.starts_with("    ")) {
      inTable = true;
      shown += line.substr(4) + "\n";
    } else if (inTable) {
      break;
    }
  }
  EXPECT_EQ(shown, FieldTable()) << "README.md's table; t6ctl fields prints:\n" << FieldTable();
}

TEST(CtlFields, EveryFieldHasOneDistinctAliasAndAMeaning) {
  // Names and aliases go into one set, so an alias that repeats any name or another alias fails
  // the insert.
  std::set<std::string_view> names;
  for (const FieldRef& target : AllFields()) {
    const FieldInfo& field = *target.field;
    EXPECT_FALSE(field.alias.empty()) << field.name;
    EXPECT_FALSE(field.meaning.empty()) << field.name;
    EXPECT_EQ(field.alias.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << field.alias;
    EXPECT_TRUE(names.insert(field.name).second) << field.name;
    EXPECT_TRUE(names.insert(field.alias).second) << field.alias << " names two fields";
  }
  // Each field adds a name and an alias, and every insert must succeed, so 62 entries means 31
  // fields.
  EXPECT_EQ(names.size(), 62u);
}

}  // namespace
}  // namespace t6::ctl
