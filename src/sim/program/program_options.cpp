/*
 * Builds and runs the simulator's command line on CLI11. A Parser registers each option under a
 * help group, with a validator that rewrites or refuses its text and a callback that writes the
 * result into the caller's ProgramOptions the moment the option is read. Run answers help and
 * version before any parsing, lets cli::Parse do the rest, rewords unknown-option messages, and
 * ends in Finish, which checks the choice of transport and the card configuration as a whole.
 * Fault options leave a pointer to their count behind, so that a --times right after them can set
 * it.
 */
#include "sim/program/program_options.h"

#include <sys/un.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cli/help_format.h"
#include "cli/number_validators.h"
#include "core/base/whole_number.h"
#include "core/hid/output_report.h"
#include "sim/program/fault_options.h"
#include "sim/program/gbk_text.h"
#include "sim/virtual_card.h"

namespace t6::cardsim {

namespace {

// Largest value for --battery-interval-ms, --away-ms and --restart-ms alike.
constexpr std::uint32_t kMostIntervalMs = 86400000;  // a day
constexpr std::uint32_t kMostReportDelayMs = 1000;
constexpr std::uint32_t kMostBlocks = 196608;  // one byte each fills the card's firmware room
// Largest --times; a million still fits the int that the armed fault's count is written as.
constexpr std::uint32_t kMostTimes = 1000000;
constexpr std::uint32_t kMostHosts = 64;
// BatterySteps refuses a list once it already holds this many values, so a 1001st value makes the
// whole option fail.
constexpr std::size_t kMostBatterySteps = 1000;
// The socket is bound under the path with "~" behind it first, so that name has to fit too.
constexpr std::size_t kMostSocketPath = sizeof(sockaddr_un::sun_path) - 2;

// Help group headings; an option lands in whichever one group_ holds when it is added, so
// everything added before AddFaults falls under Options.
constexpr const char* kCardGroup = "Options";
constexpr const char* kFaultGroup = "faults, each striking once unless --times N follows it";
constexpr const char* kLeavingGroup = "leaving and coming back";

// Given to the CLI::App as its description, so the help opens with it; SimHelp prints no usage
// line of its own, which leaves these two usage lines as the only ones.
constexpr const char* kDescription =
    "usage: t6card-sim --socket PATH [options]\n"
    "       t6card-sim --uhid [options]\n"
    "\n"
    "Serves a virtual Oroval Ventra t6 on a Unix SOCK_SEQPACKET socket, one report per datagram, for "
    "t6ctl --device unix:PATH[?in=N&out=N]. As the hardware, the card has one link whatever the number of "
    "connections: every report it sends goes to every host, and every host's reports feed that link, so "
    "programs take turns through the card's lock, the file PATH.lock, which the card makes beside its socket "
    "and never removes. When the last host leaves, the card forgets the link and keeps its settings.\n"
    "\n"
    "With --uhid the card is a USB HID device (vendor 0416, product 1291) that the kernel serves through "
    "/dev/uhid, found by t6ctl among the hidraw devices; the host is there from the first open of its hidraw "
    "node to the last close.\n"
    "\n"
    "Numbers are in decimal or 0x hex; blocks are counted from 0 after the update start.";

// Shown after the options in the help output.
constexpr const char* kFooter =
    "SIGUSR1 makes the card leave (closes every connection, removes the socket or the HID device); SIGUSR2 "
    "brings it back. SIGINT or SIGTERM removes the socket or device and ends the program. As the hardware, "
    "the card restarts into the new firmware after a write it confirmed: once its answer has gone out it "
    "leaves, and comes back after --restart-ms (unless --no-restart).\n"
    "\n"
    "exit status: 0 ended by a signal, 1 cannot serve at PATH or make the HID device, 2 bad options\n";

// The line this program gives for a value an option refuses.
cli::Refusal Expected(std::string option, std::string expected) {
  // Given "--in" and "2 to 128", a refused "300" reads: bad value '300' for --in: expected 2 to
  // 128.
  return [option = std::move(option), expected = std::move(expected)](const std::string& value) {
    return "bad value '" + value + "' for " + option + ": expected " + expected;
  };
}

// A value of a shape of its own: `take` turns it into what the option keeps, or says it cannot.
CLI::Validator Shaped(std::function<bool(std::string&)> take, cli::Refusal refusal) {
  // CLI::Validator takes an empty string as success and any other string as the error; because
  // this validator is applied through transform(), whatever take leaves in value is what the
  // option's callback receives, which ToGbk relies on.
  return CLI::Validator([=](std::string& value) { return take(value) ? std::string() : refusal(value); }, "");
}

// One of `names`, in the refusal's words.
CLI::Validator OneOf(std::vector<std::string> names, cli::Refusal refusal) {
  const CLI::Validator member = CLI::IsMember(std::move(names));
  // IsMember answers with an empty string on a match; its own message is dropped in favour of the
  // refusal.
  return Shaped([member](std::string& value) { return member(value).empty(); }, std::move(refusal));
}

CLI::Validator Number(std::uint32_t least, std::uint32_t most, cli::Refusal refusal) {
  // The empty description keeps the validator from adding its own text to the option's help line.
  return cli::NumberIn(least, most, std::move(refusal)).description("");
}

// UTF-8 text that GBK can hold, handed on in GBK, as the card sends it.
bool ToGbk(std::string& value) {
  // On failure value is left as typed and the validator refuses it.
  auto gbk = Utf8ToGbk(value);
  if (!gbk) return false;
  value = std::move(*gbk);
  return true;
}

// As many steps as a test or a demo could want, each a raw battery value.
std::optional<std::vector<std::uint16_t>> BatterySteps(std::string_view value) {
  // Example: "385,370" finds the comma at 3, takes 385, keeps "370", finds no comma and returns
  // {385, 370}; any value over 0xFFFF, or a value past the thousandth, refuses the whole list.
  std::vector<std::uint16_t> steps;
  for (std::string_view rest = value;;) {
    const std::size_t comma = rest.find(',');
    const auto raw = ParseNumber(rest.substr(0, comma), 0, 0xFFFF);
    if (!raw || steps.size() == kMostBatterySteps) return std::nullopt;
    steps.push_back(static_cast<std::uint16_t>(*raw));
    if (comma == std::string_view::npos) return steps;
    rest.remove_prefix(comma + 1);
  }
}

sim::DetectAnswer DetectAnswerNamed(const std::string& name) {
  // Only "sync" reaches the fallback, since OneOf admits no other names.
  if (name == "echo") return sim::DetectAnswer::Echo;
  return name == "none" ? sim::DetectAnswer::None : sim::DetectAnswer::SyncRequest;
}

sim::ParameterReply ParameterReplyNamed(const std::string& name) {
  // As with DetectAnswerNamed, only "asked" reaches the fallback.
  if (name == "0x82") return sim::ParameterReply::ReverbOnly;
  return name == "format1" ? sim::ParameterReply::Format1 : sim::ParameterReply::Asked;
}

std::chrono::milliseconds Ms(std::uint32_t ms) { return std::chrono::milliseconds(ms); }

bool IsHelp(const std::string& word) { return word == "-h" || word == "--help"; }

// A word no option takes, as this program has always named it: an unknown option, in quotes.
std::string InOurWords(const std::string& problem) {
  constexpr std::string_view kUnknown = "unknown option ";
  constexpr std::string_view kUnexpected = "unexpected argument ";
  // "unexpected argument X" becomes "unknown option X", "unknown option X" becomes "unknown option
  // 'X'", and any other message passes unchanged.
  if (problem.starts_with(kUnexpected)) return std::string(kUnknown) + problem.substr(kUnexpected.size());
  if (problem.starts_with(kUnknown)) return std::string(kUnknown) + "'" + problem.substr(kUnknown.size()) + "'";
  return problem;
}

// The usage, then the options of each group with their descriptions.
class SimHelp : public cli::HelpFormatter {
 public:
  // column_width sets the width of the option-name column in the help to 32.
  SimHelp() { column_width(32); }
  std::string make_usage(const CLI::App*, std::string) const override { return ""; }
};

class Parser {
 public:
  // AddFaults and AddLeaving switch group_ away from kCardGroup, so AddIdentity and AddBehaviour
  // have to be called before them to stay under Options.
  explicit Parser(ProgramOptions& options) : options_(options) {
    cli::UseConventions(app_);
    app_.formatter(std::make_shared<SimHelp>());
    app_.footer(kFooter);
    AddServing();
    AddIdentity();
    AddBehaviour();
    AddFaults();
    AddLeaving();
  }

  cli::ParseResult Run(std::span<const std::string> words, std::string_view versionLine) {
    // Help and the version win over anything else on the line, good or bad.
    if (std::ranges::any_of(words, IsHelp)) return Answer(app_.help());
    if (std::ranges::find(words, "--version") != words.end()) return Answer(std::string(versionLine) + "\n");
    const cli::ParseResult result = cli::Parse(app_, {words.begin(), words.end()}, versionLine);
    // Only usage errors are reworded; by the time Finish runs, every option's callback has already
    // written into options_.
    if (result.kind == cli::ParseResult::Kind::kUsageError) return Refusal(InOurWords(result.text));
    return Finish();
  }

 private:
  static cli::ParseResult Answer(std::string text) { return {cli::ParseResult::Kind::kAnswer, std::move(text), {}}; }
  static cli::ParseResult Refusal(std::string text) {
    return {cli::ParseResult::Kind::kUsageError, std::move(text), {}};
  }

  // An option with a value, `check` turning it into what `take` keeps. Each option is taken as it
  // comes, so that --times knows the option just before it.
  template <typename Value>
  CLI::Option* Add(const std::string& name, const std::string& value, const std::string& description,
                   CLI::Validator check, std::function<void(Value)> take) {
    // For a fault option F followed by --times 3: F's wrapper clears lastFault_ and F's arm then
    // sets it to F's count; the wrapper of --times moves that pointer into faultBefore_, and its
    // take writes 3 there. Any other option in between leaves faultBefore_ null by the time
    // --times comes.
    const auto taken = [this, take = std::move(take)](Value given) {
      faultBefore_ = std::exchange(lastFault_, nullptr);
      take(std::move(given));
    };
    // trigger_on_parse runs the callback at each occurrence as the line is read, not after all of
    // it, which the lastFault_/faultBefore_ pairing depends on; transform runs check before the
    // callback sees the value.
    return app_.add_option_function<Value>(name, taken, description)
        ->type_name(value)
        ->transform(std::move(check))
        ->trigger_on_parse()
        ->group(group_);
  }

  // A whole number from `least` to `most`, in decimal or 0x hex.
  CLI::Option* AddNumber(const std::string& name, const std::string& description, std::uint32_t least,
                         std::uint32_t most, std::function<void(std::uint32_t)> take, std::string expected = {}) {
    // For --max-hosts this gives "1 to 64".
    if (expected.empty()) expected = std::to_string(least) + " to " + std::to_string(most);
    return Add<std::uint32_t>(name, "N", description, Number(least, most, Expected(name, expected)), std::move(take));
  }

  CLI::Option* AddFlag(const std::string& name, const std::string& description, std::function<void()> take) {
    const auto taken = [this, take = std::move(take)] {
      // Flags shift the fault pointers too, so a flag between a fault and --times also breaks the
      // pairing.
      faultBefore_ = std::exchange(lastFault_, nullptr);
      take();
    };
    return app_.add_flag_callback(name, taken, description)->trigger_on_parse()->group(group_);
  }

  void AddServing() {
    group_ = kCardGroup;
    // Only emptiness and length are checked here; binding at the path is tried later.
    Add<std::string>("--socket", "PATH", "where to listen; a socket file there is replaced, nothing else",
                     Shaped([](std::string& path) { return !path.empty() && path.size() <= kMostSocketPath; },
                            Expected("--socket", "a path of 1 to " + std::to_string(kMostSocketPath) + " bytes")),
                     [this](std::string path) { options_.socketPath = std::move(path); });
    AddNumber("--max-hosts", "hosts on the socket at once, 1 to 64 (default 4); one more is closed at once", 1,
              kMostHosts, [this](std::uint32_t hosts) { options_.maxHosts = hosts; });
    AddFlag("--uhid", "a HID device through /dev/uhid instead (root, or access to it)",
            [this] { options_.uhid = true; });
  }

  void AddIdentity() {
    constexpr std::array<std::pair<const char*, const char*>, 6> kTexts{{
        {"--name", "name"},
        {"--model", "model"},
        {"--manufacturer", "manufacturer"},
        {"--serial", "serial number"},
        {"--firmware-version", "firmware version (default 1.0.4)"},
        {"--hardware-version", "hardware version"},
    }};
    // text indexes both kTexts and options_.card.identity, so the array's order is the order of
    // identity's slots; the callback captures text by value to keep its own index.
    for (std::size_t text = 0; text < kTexts.size(); ++text) {
      const auto [name, what] = kTexts[text];
      // ToGbk rewrites the value in place, so the callback stores the GBK bytes.
      Add<std::string>(name, "TEXT", "the card's " + std::string(what) + ", in UTF-8; sent in GBK",
                       Shaped(ToGbk, Expected(name, "UTF-8 text that GBK can hold")),
                       [this, text](std::string gbk) { options_.card.identity[text] = std::move(gbk); });
    }
    // One refusal text for --in and --out, built from kMaxReportLength.
    const std::string length = "a report length from 2 to " + std::to_string(kMaxReportLength);
    AddNumber("--in", "the input report length with the report id, 2 to 128 (default 65)", 2, kMaxReportLength,
              [this](std::uint32_t bytes) { options_.card.inputReportLength = bytes; }, length);
    AddNumber("--out", "the output report length with the report id, 2 to 128 (default 65)", 2, kMaxReportLength,
              [this](std::uint32_t bytes) { options_.card.outputReportLength = bytes; }, length);
  }

  void AddBehaviour() {
    Add<std::string>("--detect-answer", "sync|echo|none", "the answer to the detect sequence (default sync)",
                     OneOf({"sync", "echo", "none"}, Expected("--detect-answer", "sync, echo or none")),
                     [this](std::string name) { options_.card.detectAnswer = DetectAnswerNamed(name); });
    Add<std::string>("--parameter-reply", "asked|0x82|format1",
                     "the answer to getpara: in the format the host asked for (default), 0x82 with the reverb record "
                     "alone, or format 1 (settings and effects, no reverb) whatever was asked",
                     OneOf({"asked", "0x82", "format1"}, Expected("--parameter-reply", "asked, 0x82 or format1")),
                     [this](std::string name) { options_.card.parameterReply = ParameterReplyNamed(name); });
    AddFlag("--silent", "checks what the host sends, sends nothing", [this] { options_.card.silent = true; });
    AddNumber("--report-delay-ms", "waits N ms (0 to 1000) before taking or sending each report", 0,
              kMostReportDelayMs, [this](std::uint32_t ms) { options_.reportDelay = Ms(ms); });
    AddNumber("--battery-interval-ms", "a battery report every N ms once the EA session is open (0: none)", 0,
              kMostIntervalMs, [this](std::uint32_t ms) { options_.card.batteryInterval = Ms(ms); });
    AddNumber("--battery-raw", "the battery voltage in hundredths of a volt (default 385)", 0, 0xFFFF,
              [this](std::uint32_t raw) { options_.card.batteryRaw = static_cast<std::uint16_t>(raw); });
    // The validator parses the list only to check it; the callback parses the same text again and
    // dereferences the result without a test, relying on the validator having passed it.
    Add<std::string>("--battery-steps", "N,N,...",
                     "a battery that changes: each report takes the next voltage, in hundredths of a volt, and the "
                     "last one repeats (up to 1000)",
                     Shaped([](std::string& steps) { return BatterySteps(steps).has_value(); },
                            Expected("--battery-steps", "1 to 1000 values of 0 to 65535, separated by commas")),
                     [this](std::string steps) { options_.card.batterySteps = *BatterySteps(steps); });
    AddFlag("--trace", "every report in and out, in hex, on standard error", [this] { options_.trace = true; });
    Add<std::string>("--save-image", "FILE",
                     "writes the image the card holds to FILE after each firmware write it confirms, before its answer "
                     "goes out (once: a repeated updateOver is confirmed again and saves nothing)",
                     Shaped([](std::string& file) { return !file.empty(); }, Expected("--save-image", "a file path")),
                     [this](std::string file) { options_.saveImagePath = std::move(file); });
  }

  void AddFaults() {
    group_ = kFaultGroup;
    // Each fault is registered from the FaultOptions() table; --times follows them in the same
    // group.
    for (const FaultOption& fault : FaultOptions()) AddFault(fault);
    AddNumber("--times", "how often the fault just before strikes", 1, kMostTimes, [this](std::uint32_t times) {
      // Null here means --times stands first on the line or after an option that armed no fault,
      // such as --trace.
      if (!faultBefore_) throw CLI::ValidationError("--times", "--times has to follow a fault option");
      *faultBefore_ = static_cast<int>(times);
    });
  }

  void AddFault(const FaultOption& fault) {
    const std::string name(fault.name);
    if (fault.value.empty()) {
      // Flag faults arm with an empty value; arm returns a pointer to that fault's count, which a
      // following --times may change.
      AddFlag(name, std::string(fault.description), [this, &fault] { lastFault_ = fault.arm({}, options_.faults); });
      return;
    }
    // fits arms a throwaway CardFaults, so the validator can test the value without touching
    // options_.faults; a null count means arm refused it.
    const auto fits = [&fault](std::string& value) {
      sim::CardFaults unarmed;
      return fault.arm(value, unarmed) != nullptr;
    };
    Add<std::string>(name, std::string(fault.value), std::string(fault.description),
                     Shaped(fits, Expected(name, std::string(fault.expected))),
                     [this, &fault](std::string value) { lastFault_ = fault.arm(value, options_.faults); });
  }

  void AddLeaving() {
    group_ = kLeavingGroup;
    AddNumber("--vanish-after-blocks", "leaves after taking N firmware blocks (once)", 1, kMostBlocks,
              [this](std::uint32_t blocks) { options_.vanishAfterBlocks = blocks; });
    AddNumber("--away-ms", "comes back on its own N ms after leaving (0: on SIGUSR2 only)", 0, kMostIntervalMs,
              [this](std::uint32_t ms) { options_.away = Ms(ms); });
    // An empty text is refused here because an empty versionAfterUpdate means keeping the old
    // version.
    Add<std::string>("--version-after-update", "TEXT",
                     "the firmware version the card reports once it restarted after a write it confirmed (default: the "
                     "version it had)",
                     Shaped([](std::string& text) { return !text.empty() && ToGbk(text); },
                            Expected("--version-after-update", "UTF-8 text that GBK can hold")),
                     [this](std::string gbk) { options_.versionAfterUpdate = std::move(gbk); });
    AddNumber("--restart-ms",
              "how long the card is away when it restarts after a confirmed write, 0 to 86400000 (default 2000)", 0,
              kMostIntervalMs, [this](std::uint32_t ms) { options_.restartPause = Ms(ms); });
    AddFlag("--no-restart", "keeps the link after a confirmed write, with the version it had",
            [this] { options_.restartAfterUpdate = false; });
  }

  // The card checks its configuration as a whole, the length of all identity texts together too.
  cli::ParseResult Finish() const {
    // Both set: empty() is false and !uhid is false, so they are equal and the pair is refused;
    // neither set: both are true, so one is required; exactly one set makes them differ and
    // passes.
    if (options_.socketPath.empty() == !options_.uhid) {
      return Refusal(options_.uhid ? "--socket and --uhid exclude each other" : "--socket PATH or --uhid is required");
    }
    // A throwaway VirtualCard built from options_.card lists its violations; only the first is
    // shown, prefixed with "bad ".
    const sim::VirtualCard probe(options_.card);
    if (probe.Violations().empty()) return {};
    return Refusal("bad " + probe.Violations().front());
  }

  ProgramOptions& options_;
  CLI::App app_{kDescription, "t6card-sim"};
  // The help group that options added next land in.
  const char* group_ = kCardGroup;
  int* lastFault_ = nullptr;    // the count of the fault armed by the option just taken
  int* faultBefore_ = nullptr;  // the count of the fault armed by the option before that
};

}  // namespace

cli::ParseResult ParseProgramOptions(std::span<const std::string> words, std::string_view versionLine,
                                     ProgramOptions& options) {
  // A fresh Parser per call; since callbacks write as each option is read, options may already be
  // partly filled when a usage error comes back.
  return Parser(options).Run(words, versionLine);
}

}  // namespace t6::cardsim
