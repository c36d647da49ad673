/*
 * Holds the command table that the command line is matched against and its help is printed from,
 * plus the shared help notes and the version line. Each entry gives a name, the job kind it runs,
 * its argument synopsis, up to two of its own flags with their help, a one-line summary, longer
 * details and examples. Some texts are built at start-up from the card's limits, so the table
 * itself is filled during this file's dynamic initialisation. Lookups walk the table in the order
 * written here, and Commands hands it out in that same order.
 */
#include "ctl/commands/commands.h"

#include "core/card/battery.h"
#include "core/card/card.h"

namespace t6::ctl {

namespace {

using Kind = Job::Kind;

// The bounds the Card keeps, as the help says them.
const std::string kPlaySummary = "plays host effect N (1 to " + std::to_string(kEffectCount) + ") once";
// kPlaySummary and this string must be defined before kCommands: the table's string_views point
// into their buffers, and within one file, definition order is construction order.
const std::string kFlashSummary =
    "writes a firmware image (1 to " + std::to_string(kMaxImageBytes) + " bytes); asks first on a terminal";
// The lowest writing voltage, as VoltsText formats it, is inserted into the write rule in
// HelpNotes.
const std::string kBatteryFloor = VoltsText(kLowestWritingVolts);

// Each flags initialiser uses three brace levels: one for std::array, one for its inner array and
// one for each FlagHelp. Slots left out are value-initialised to kFlagNone with empty help, so {}
// means no flags. Details and examples end in a newline so they can be printed as they are. The
// doubled backslash in the profiles entry prints a single one. Because FindCommand returns the
// first match, each name must appear once.
const CommandInfo kCommands[] = {
    {"info", Kind::kInfo, "", {{{kFlagJson, "one JSON object"}}},
     "the card's name, model, manufacturer, serial, firmware, hardware", "", "example:\n  t6ctl info --json\n"},
    {"fields", Kind::kFields, "", {{{kFlagJson, "one JSON array"}}},
     "every setting: names, caption, range, record, firmware needed, meaning, value names",
     "Needs no card. A field is named by its name, its English alias, or the caption the English\n"
     "window shows for it, lower-cased with a hyphen for each space (Hi Cut: hi-cut), wherever a\n"
     "field is named; a caption the window gives several fields (level) names none of them. Every\n"
     "value name is taken where a value is given, and so are the English window's (misc, sing3).\n"
     "The card's name reads the card's own number; the alias and the caption read the value as the\n"
     "window shows it. They differ for the pitch alone: eqTone is 0..8, pitch -4..+4 (VALUES says\n"
     "so; in JSON the member window, with the names that read it).\n",
     "example:\n  t6ctl fields --json\n"},
    {"get", Kind::kGet, "[FIELD...]", {{{kFlagJson, "one JSON object"}, {kFlagEnglish, "the fields by their English aliases"}}},
     "the card's settings, one FIELD=VALUE per line (or one JSON object)",
     "Without FIELD every setting the card reported, in record order, by the card's names; else the\n"
     "fields named, in that order, each by the name it was asked by. A field is named by its name,\n"
     "its English alias or its caption (t6ctl fields lists them); --english shows the aliases. The\n"
     "pitch by its card name (eqTone) is the card's 0..8, by any other name the window's -4..+4.\n",
     "examples:\n  t6ctl get mic-volume\n  t6ctl get --json --english\n"},
    {"set", Kind::kSet, "FIELD=VALUE...", {}, "changes settings; each record written once",
     "Each FIELD=VALUE may also be FIELD+=N or FIELD-=N. Every value is checked against its range\n"
     "before anything is sent, and each field may be given once. A switch takes on/off,\n"
     "true/false, yes/no or 1/0; a field with named values (t6ctl fields lists them) takes its\n"
     "names, and the English window's. FIELD+=N and FIELD-=N change the value by N, stopping at the\n"
     "range (said on standard error). A value is on the scale of the name it is given by: pitch=2,\n"
     "pitch=+2 and pitch+=1 are as the window reads the pitch (-4..+4), eqTone=6 the card's 0..8.\n",
     "examples:\n  t6ctl set ducking=on scene=singing\n  t6ctl set mic-volume+=1\n"},
    {"toggle", Kind::kToggle, "FIELD...", {}, "turns switches over: on becomes off, off on",
     "Each FIELD is a switch (a field of 0..1), given once; its value is the card's.\n",
     "example:\n  t6ctl toggle ducking in-ear-monitor\n"},
    {"save", Kind::kSave, "FILE|-|NAME", {{{kFlagEnglish, "the fields by their English aliases"}}},
     "writes the card's settings to FILE as a JSON profile",
     "The profile holds every field the card reported, and its model and firmware for reference;\n"
     "with --english by their aliases, the pitch as the window reads it (-4..+4).\n"
     "An existing FILE is replaced whole or not at all, and only a regular file: a device node, a\n"
     "FIFO or a directory there is refused (exit status 2). - writes standard output. A NAME (no\n"
     "slash, not ending in .json) is the profile NAME.json in $XDG_CONFIG_HOME/t6panel/profiles,\n"
     "which the panel's menus list; the folder is made when missing. A NAME may not be empty,\n"
     "start with a dot, hold a control character or a bidirectional control (U+202E and the\n"
     "like), be other than UTF-8 text or be longer than 128 bytes (exit status 2).\n",
     "examples:\n  t6ctl save ~/singing.json\n  t6ctl save singing\n"},
    {"apply", Kind::kApply, "FILE|-|NAME", {}, "puts a saved profile's settings on the card",
     "FILE may hold some of the fields only, by any of their names; - reads standard input; a NAME\n"
     "is a profile of the folder save writes to (t6ctl profiles lists them). A value is what set\n"
     "takes for the name ({\"scene\": \"singing\"}, {\"ducking\": \"on\"}, {\"pitch\": -2}), or true or\n"
     "false for a switch. Every field and value is checked against the card before anything is\n"
     "sent; only what differs is sent, each affected record once.\n",
     "examples:\n  t6ctl apply ~/singing.json\n  t6ctl apply singing\n"},
    {"profiles", Kind::kProfiles, "",
     {{{kFlagJson, "one JSON array of the NAMEs, always UTF-8: a byte that is no UTF-8 as the text \\xNN"}}},
     "the profiles saved by NAME, one a line, sorted",
     "Needs no card. The profiles are the files NAME.json in $XDG_CONFIG_HOME/t6panel/profiles\n"
     "(~/.config/t6panel/profiles); a missing folder lists none. A NAME that another program left\n"
     "there is shown with its controls and bytes that are no UTF-8 as \\xNN, and its\n"
     "bidirectional controls as \\uNNNN.\n",
     "example:\n  t6ctl profiles\n"},
    {"mix", Kind::kMix, "on|off", {}, "stereo mix", "", "example:\n  t6ctl mix on\n"},
    {"charge", Kind::kCharge, "on|off", {}, "charging", "", "example:\n  t6ctl charge off\n"},
    {"play", Kind::kPlay, "N", {}, kPlaySummary, "", "example:\n  t6ctl play 7\n"},
    {"battery", Kind::kBattery, "", {{{kFlagJson, "one JSON object"}}},
     "the battery voltage: the panel's last one, else the card's next report", "", "example:\n  t6ctl battery\n"},
    {"flash", Kind::kFlash, "FILE",
     {{{kFlagYes, "write without asking"},
       {kFlagForce, "write even with a low battery (on the card itself; the panel keeps its check)"}}},
     kFlashSummary,
     "On a terminal the image's size and SHA-256 are shown and the write waits for y; end of input\n"
     "there writes nothing (exit status 1). Off a terminal nothing is written without --yes\n"
     "(exit status 2).\n",
     "examples:\n  t6ctl flash t6-1.0.4.bin\n  t6ctl flash t6-1.0.4.bin --yes\n"},
    {"check-update", Kind::kCheckUpdate, "", {{{kFlagJson, "one JSON object"}}},
     "asks the version service for newer firmware for this card",
     "An offer shows its version beside the card's current one; when the service cannot be\n"
     "reached, why (exit status 5).\n",
     "example:\n  t6ctl check-update\n"},
    {"update", Kind::kUpdate, "",
     {{{kFlagYes, "write the offered firmware without asking"},
       {kFlagForce, "write even with a low battery (on the card itself; the panel keeps its check)"}}},
     "checks, downloads and verifies newer firmware, then writes it once confirmed",
     "Asks as flash does: on a terminal it waits for y; off a terminal nothing is written without\n"
     "--yes (exit status 2).\n",
     "examples:\n  t6ctl update\n  t6ctl update --yes\n"},
    {"watch", Kind::kWatch, "",
     {{{kFlagJson, "JSON Lines"}, {kFlagFollow, "on the card itself, wait for the card to come back and go on"}}},
     "one line per change of the card until interrupted (JSON Lines)",
     "First the card as it is (in text mode between \"# the card as it is\" and \"# changes\"), then a\n"
     "line only when a value changes. When the card goes, connected=false; through the panel the\n"
     "watch goes on and shows connected=true when it is back. On the card itself the watch ends then\n"
     "(exit status 3), unless --follow.\n",
     "examples:\n  t6ctl watch\n  t6ctl watch --json --follow\n"},
    {"list", Kind::kList, "[ADDR...]", {{{kFlagJson, "one JSON array"}}},
     "every card found: address, name, serial, firmware, and who holds it",
     "The hidraw devices with the card's vendor and product, the ADDRs given (unix:PATH for a\n"
     "virtual card), and the running panel's card. A card another program holds is shown with that\n"
     "program's PID and name.\n"
     "An ADDR that cannot be asked, or no card at all, is told on standard error\n"
     "(exit status 3).\n",
     "examples:\n  t6ctl list\n  t6ctl list --json\n"},
    {"help", Kind::kHelp, "[COMMAND]", {}, "this text, or the help of COMMAND", "", "example:\n  t6ctl help set\n"},
};

}  // namespace

// The span takes the whole array, with its size deduced from the array.
std::span<const CommandInfo> Commands() { return kCommands; }

// A linear, case-sensitive search on the exact name; the first match wins, and an unknown name
// gives nullptr.
const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

unsigned FlagsOf(const CommandInfo& command) {
  unsigned flags = 0;
  // Both slots are ORed in, unused ones included; watch, for example, gives kFlagJson |
  // kFlagFollow.
  for (const FlagHelp& flag : command.flags) flags |= flag.flag;
  return flags;
}

std::string HelpNotes() {
  // Adjacent literals are joined at compile time, so the only run-time joins are the two around
  // kBatteryFloor; the floor therefore comes from kLowestWritingVolts rather than from typed-in
  // text.
  return "While the panel t6panel runs, t6ctl reaches the card through it on the session bus;\n"
         "otherwise it opens the card itself, waiting while another program holds it.\n"
         "The version service is asked at T6_VERSION_SERVICE_URL when that is set.\n"
         "\n"
         "A write needs a battery of " +
         kBatteryFloor +
         " or more when the card has reported one (--force: write\n"
         "all the same, on the card itself; the running panel keeps its check). When\n"
         "/etc/t6panel/trusted-firmware.sha256 or $XDG_CONFIG_HOME/t6panel/trusted-firmware.sha256\n"
         "exists (sha256sum format), only an image listed there is written or offered.\n"
         "\n"
         "exit status: 0 done, 1 the card refused or reported an error, 2 usage error, bad value, or a\n"
         "local file that cannot be read or written, "
         "3 no card, 4 time-out, 5 the version service could not be reached or gave no usable reply,\n"
         "6 the card is in use by another program\n";
}

// T6_VERSION must expand to a string literal, because it is joined to "t6ctl " by literal
// concatenation; no newline is added.
std::string VersionLine() { return "t6ctl " T6_VERSION; }

}  // namespace t6::ctl
