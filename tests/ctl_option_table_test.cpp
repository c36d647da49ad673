/*
 * Runs t6ctl on whole command lines, with no card behind it, and checks how it parses them. One
 * table holds lines t6ctl must refuse, each with the exact single error line it must print and
 * exit status 2. Another holds lines it must take, with options before or after the command and
 * values given apart or joined by =, each with its status and the start of its output. Both tables
 * go through Ctl, which starts t6ctl in a temporary folder that is also its configuration home,
 * reading standard input from /dev/null.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/ctl_run.h"
#include "support/hid_card_socket.h"

namespace t6::test {
namespace {

// t6ctl in `folder`, which is its profiles' configuration too, with nothing on standard input.
CtlRun Ctl(const std::string& folder, const std::vector<std::string>& words) {
  // With sh -c, the word after the script becomes $0 and the rest become $1 onward, so $0 is the
  // folder and "$@" is T6CTL_PATH followed by the words. exec replaces the shell with t6ctl, so
  // the status seen is t6ctl's own. Reading /dev/null keeps t6ctl off any terminal, which is why
  // flash without --yes is refused below.
  std::vector<std::string> arguments{"-c", R"(cd "$0" && XDG_CONFIG_HOME="$0" exec "$@" </dev/null)", folder, T6CTL_PATH};
  arguments.insert(arguments.end(), words.begin(), words.end());
  return RunToEnd("/bin/sh", arguments);
}

// A bad command line, and the one line t6ctl says of it.
struct Refused {
  // Passed as they are after the program path, so an empty vector gives t6ctl no arguments at all.
  std::vector<std::string> words;
  // The whole of standard error, without its final newline, which the check adds.
  std::string line;
};

TEST(CtlOptionTable, EachBadCommandLineIsOneLineNamingTheOptionAndWhatItTakes) {
  // Shared by every row as both working folder and configuration home.
  TempFolder folder;
  // Some rows pin the order of checks: an unknown option wins over -h, and an unknown command wins
  // over --help. An option t6ctl knows but the given command does not take is refused under that
  // command's name, pointing at that command's own help.
  const Refused cases[] = {
      {{}, "t6ctl: no command given; try 't6ctl --help'"},
      {{"--bogus", "info"}, "t6ctl: unknown option --bogus; try 't6ctl --help'"},
      {{"info", "--bogus=1"}, "t6ctl: unknown option --bogus; try 't6ctl --help'"},
      {{"-x", "info"}, "t6ctl: unknown option -x; try 't6ctl --help'"},
      {{"-h", "--bogus"}, "t6ctl: unknown option --bogus; try 't6ctl --help'"},
      {{"info", "--device"}, "t6ctl: --device needs a value; try 't6ctl --help'"},
      {{"--device=", "info"}, "t6ctl: --device needs a value; try 't6ctl --help'"},
      {{"--timeout", "0", "info"}, "t6ctl: bad --timeout '0': give whole seconds, 1 to 86400; try 't6ctl --help'"},
      {{"info", "--timeout=86401"}, "t6ctl: bad --timeout '86401': give whole seconds, 1 to 86400; try 't6ctl --help'"},
      {{"--timeout", "ten", "info"}, "t6ctl: bad --timeout 'ten': give whole seconds, 1 to 86400; try 't6ctl --help'"},
      {{"--timeout=0x10", "info"}, "t6ctl: bad --timeout '0x10': give whole seconds, 1 to 86400; try 't6ctl --help'"},
      {{"--device", "bogus", "info"},
       "t6ctl: bad device address \"bogus\": expected /dev/hidrawN or unix:PATH; try 't6ctl --help'"},
      {{"info", "--device=unix:/x?in=1&out=65"},
       "t6ctl: bad device address \"unix:/x?in=1&out=65\": in must be a report length from 2 to 128; try 't6ctl --help'"},
      {{"--trace=yes", "info"}, "t6ctl: --trace takes no value; try 't6ctl --help'"},
      {{"fields", "--json=1"}, "t6ctl: --json takes no value; try 't6ctl --help'"},
      {{"dance"}, "t6ctl: unknown command 'dance'; try 't6ctl --help'"},
      {{"dance", "--help"}, "t6ctl: unknown command 'dance'; try 't6ctl --help'"},
      // An option of another command, refused by name for the command it was given to.
      {{"info", "--yes"}, "t6ctl info: --yes does not apply here; try 't6ctl info --help'"},
      {{"--json", "set", "micVol=1"}, "t6ctl set: --json does not apply here; try 't6ctl set --help'"},
      {{"get", "--follow"}, "t6ctl get: --follow does not apply here; try 't6ctl get --help'"},
      {{"watch", "--english"}, "t6ctl watch: --english does not apply here; try 't6ctl watch --help'"},
      {{"save", "-", "--force"}, "t6ctl save: --force does not apply here; try 't6ctl save --help'"},
      {{"flash", "x.bin", "--json"}, "t6ctl flash: --json does not apply here; try 't6ctl flash --help'"},
      {{"info", "extra"}, "t6ctl info: unexpected argument 'extra'; try 't6ctl info --help'"},
      {{"set"}, "t6ctl set: expected FIELD=VALUE...; try 't6ctl set --help'"},
      {{"set", "micVol=1", "micVol+=1"}, "t6ctl set: micVol is given twice: change each field once; try 't6ctl set --help'"},
      {{"toggle"}, "t6ctl toggle: expected FIELD...; try 't6ctl toggle --help'"},
      {{"mix", "maybe"}, "t6ctl mix: expected on or off; try 't6ctl mix --help'"},
      {{"charge"}, "t6ctl charge: expected on or off; try 't6ctl charge --help'"},
      {{"play", "37"}, "t6ctl play: expected one effect number, 1 to 36; try 't6ctl play --help'"},
      {{"play", "0x1"}, "t6ctl play: expected one effect number, 1 to 36; try 't6ctl play --help'"},
      {{"save"}, "t6ctl save: expected one file; try 't6ctl save --help'"},
      {{"apply", "a", "b"}, "t6ctl apply: expected one file; try 't6ctl apply --help'"},
      {{"flash"}, "t6ctl flash: not on a terminal: add --yes to write firmware; try 't6ctl flash --help'"},
      {{"flash", "--yes"}, "t6ctl flash: expected one image file; try 't6ctl flash --help'"},
      {{"update", "--yes", "now"}, "t6ctl update: unexpected argument 'now'; try 't6ctl update --help'"},
      {{"help", "dance"}, "t6ctl help: unknown command 'dance'; try 't6ctl help --help'"},
      {{"help", "get", "set"}, "t6ctl help: expected one command; try 't6ctl help --help'"},
  };
  for (const Refused& refused : cases) {
    const CtlRun run = Ctl(folder.Path(), refused.words);
    // PrintToString renders the words as a braced list of quoted strings, so each failure names
    // the row that caused it.
    const std::string shown = testing::PrintToString(refused.words);
    // Every refusal must give 2, with nothing on standard output and exactly one line on standard
    // error.
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.errors, refused.line + "\n") << shown;
    EXPECT_EQ(run.output, "") << shown;
  }
}

// A good command line, and what shows that it was taken: the exit status and the start of
// standard output. Without a card at the address given, a command that needs one ends with 3.
struct Accepted {
  std::vector<std::string> words;
  // 3 where the command reached for a card at the address none and found nothing there.
  int status;
  // Only a prefix is compared, and an empty one always matches, so those rows check just the
  // status and the absence of a usage error.
  std::string output;
};

TEST(CtlOptionTable, EveryOptionOfTheManualIsTakenBeforeOrAfterTheCommandInEitherForm) {
  TempFolder folder;
  // A socket path that nothing listens at, so commands that need a card fail to connect, with
  // status 3, while still showing their options parsed; a parse error would give 2.
  const std::string none = "unix:" + folder.Path() + "/none";
  // The temporary ofstream is destroyed at the end of the statement, which flushes and closes the
  // file before any run reads it. The leading dash means apply can name it only after --.
  std::ofstream(folder.Path() + "/-odd.json") << R"({"micVol": 3})";
  // Gives flash image.bin a real file to name.
  std::ofstream(folder.Path() + "/image.bin") << "image";
  // The list row differs: with no card at the address it still prints an empty JSON array while
  // ending with 3.
  const Accepted cases[] = {
      {{"--help"}, 0, "usage: t6ctl [--device ADDR]"},
      {{"-h"}, 0, "usage: t6ctl [--device ADDR]"},
      {{"help"}, 0, "usage: t6ctl [--device ADDR]"},
      {{"help", "get"}, 0, "usage: t6ctl [--device ADDR] [--timeout S] [--trace]"},
      {{"get", "-h"}, 0, "usage: t6ctl [--device ADDR] [--timeout S] [--trace]"},
      {{"set", "volume=3", "--help"}, 0, "usage: t6ctl [--device ADDR] [--timeout S] [--trace] set FIELD=VALUE..."},
      {{"watch", "--follow", "--help"}, 0, "usage: t6ctl"},
      {{"--version"}, 0, "t6ctl 0.1.0\n"},
      {{"info", "--version"}, 0, "t6ctl 0.1.0\n"},
      {{"fields", "--json"}, 0, "[{\"alias\":"},
      {{"--json", "fields"}, 0, "[{\"alias\":"},
      {{"--device", none, "--timeout", "3", "--trace", "fields"}, 0, "FIELD "},
      {{"fields", "--device=" + none, "--timeout=86400", "--trace"}, 0, "FIELD "},
      {{"profiles", "--json"}, 0, "[]\n"},
      {{"--device", none, "info", "--json"}, 3, ""},
      {{"get", "micVol", "--device", none, "mic-volume", "--english", "--json"}, 3, ""},
      {{"--device=" + none, "set", "micVol=3", "pitch+=1", "rebvol-=2", "scene=singing"}, 3, ""},
      {{"--device", none, "toggle", "ducking", "in-ear"}, 3, ""},
      {{"--device", none, "save", "-", "--english"}, 3, ""},
      {{"--device", none, "save", "stage"}, 3, ""},
      {{"--device", none, "apply", "--", "-odd.json"}, 3, ""},
      {{"--device", none, "mix", "on"}, 3, ""},
      {{"--device", none, "charge", "off"}, 3, ""},
      {{"--device", none, "play", "36"}, 3, ""},
      {{"--device", none, "battery", "--json"}, 3, ""},
      {{"--device", none, "flash", "image.bin", "--yes", "--force"}, 3, ""},
      {{"--device", none, "check-update", "--json"}, 3, ""},
      {{"--device", none, "update", "--yes", "--force"}, 3, ""},
      {{"--device", none, "watch", "--json"}, 3, ""},
      {{"list", none, "--json"}, 3, "[]\n"},
  };
  for (const Accepted& accepted : cases) {
    const CtlRun run = Ctl(folder.Path(), accepted.words);
    const std::string shown = testing::PrintToString(accepted.words);
    EXPECT_EQ(run.status, accepted.status) << shown << ": " << run.errors;
    EXPECT_TRUE(run.output.starts_with(accepted.output)) << shown << ": " << run.output.substr(0, 200);
    // Every refusal points at a --help, so "--help'" in standard error would mean the line was
    // refused rather than taken.
    EXPECT_EQ(run.errors.find("--help'"), std::string::npos) << shown << ": " << run.errors;
  }
}

}  // namespace
}  // namespace t6::test
