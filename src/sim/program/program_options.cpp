#include "sim/program/program_options.h"

#include <sys/un.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hid/output_report.h"
#include "sim/program/fault_options.h"
#include "sim/program/gbk_text.h"
#include "core/base/whole_number.h"
#include "sim/virtual_card.h"

namespace t6::cardsim {

namespace {

constexpr std::uint32_t kMostIntervalMs = 86400000;  // a day
constexpr std::uint32_t kMostReportDelayMs = 1000;
constexpr std::uint32_t kMostBlocks = 196608;  // one byte each fills the card's firmware room
constexpr std::uint32_t kMostTimes = 1000000;
constexpr std::uint32_t kMostHosts = 64;
constexpr std::size_t kMostBatterySteps = 1000;

// The socket is bound under the path with "~" behind it first, so that name has to fit too.
bool SetSocket(std::string_view value, ProgramOptions& options) {
  if (value.empty() || value.size() + 1 >= sizeof(sockaddr_un::sun_path)) return false;
  options.socketPath = value;
  return true;
}

bool SetMaxHosts(std::string_view value, ProgramOptions& options) {
  const auto hosts = ParseNumber(value, 1, kMostHosts);
  if (!hosts) return false;
  options.maxHosts = *hosts;
  return true;
}

template <std::size_t kText>
bool SetIdentity(std::string_view value, ProgramOptions& options) {
  auto gbk = Utf8ToGbk(value);
  if (!gbk) return false;
  options.card.identity[kText] = std::move(*gbk);
  return true;
}

bool SetReportLength(std::string_view value, std::size_t& length) {
  const auto number = ParseNumber(value, 2, kMaxReportLength);
  if (!number) return false;
  length = *number;
  return true;
}

bool SetIn(std::string_view value, ProgramOptions& options) {
  return SetReportLength(value, options.card.inputReportLength);
}

bool SetOut(std::string_view value, ProgramOptions& options) {
  return SetReportLength(value, options.card.outputReportLength);
}

template <typename Value>
struct Named {
  std::string_view name;
  Value value;
};

// `target` set to the value named `value`; false when no name is `value`.
template <typename Value, std::size_t kCount>
bool SetNamed(std::string_view value, const std::array<Named<Value>, kCount>& names, Value& target) {
  for (const Named<Value>& named : names) {
    if (named.name != value) continue;
    target = named.value;
    return true;
  }
  return false;
}

constexpr std::array<Named<sim::DetectAnswer>, 3> kDetectAnswers{{
    {"sync", sim::DetectAnswer::SyncRequest},
    {"echo", sim::DetectAnswer::Echo},
    {"none", sim::DetectAnswer::None},
}};

bool SetDetectAnswer(std::string_view value, ProgramOptions& options) {
  return SetNamed(value, kDetectAnswers, options.card.detectAnswer);
}

constexpr std::array<Named<sim::ParameterReply>, 3> kParameterReplies{{
    {"asked", sim::ParameterReply::Asked},
    {"0x82", sim::ParameterReply::ReverbOnly},
    {"format1", sim::ParameterReply::Format1},
}};

bool SetParameterReply(std::string_view value, ProgramOptions& options) {
  return SetNamed(value, kParameterReplies, options.card.parameterReply);
}

bool SetMs(std::string_view value, std::uint32_t most, std::chrono::milliseconds& ms) {
  const auto number = ParseNumber(value, 0, most);
  if (!number) return false;
  ms = std::chrono::milliseconds(*number);
  return true;
}

bool SetReportDelay(std::string_view value, ProgramOptions& options) {
  return SetMs(value, kMostReportDelayMs, options.reportDelay);
}

bool SetBatteryInterval(std::string_view value, ProgramOptions& options) {
  return SetMs(value, kMostIntervalMs, options.card.batteryInterval);
}

bool SetAway(std::string_view value, ProgramOptions& options) { return SetMs(value, kMostIntervalMs, options.away); }

bool SetRestartPause(std::string_view value, ProgramOptions& options) {
  return SetMs(value, kMostIntervalMs, options.restartPause);
}

bool SetVersionAfterUpdate(std::string_view value, ProgramOptions& options) {
  auto gbk = Utf8ToGbk(value);
  if (!gbk || gbk->empty()) return false;
  options.versionAfterUpdate = std::move(*gbk);
  return true;
}

bool SetBatteryRaw(std::string_view value, ProgramOptions& options) {
  const auto raw = ParseNumber(value, 0, 0xFFFF);
  if (!raw) return false;
  options.card.batteryRaw = static_cast<std::uint16_t>(*raw);
  return true;
}

// As many steps as a test or a demo could want, each a raw battery value.
bool SetBatterySteps(std::string_view value, ProgramOptions& options) {
  std::vector<std::uint16_t> steps;
  for (std::string_view rest = value;;) {
    const std::size_t comma = rest.find(',');
    const auto raw = ParseNumber(rest.substr(0, comma), 0, 0xFFFF);
    if (!raw || steps.size() == kMostBatterySteps) return false;
    steps.push_back(static_cast<std::uint16_t>(*raw));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  options.card.batterySteps = std::move(steps);
  return true;
}

bool SetSaveImage(std::string_view value, ProgramOptions& options) {
  if (value.empty()) return false;
  options.saveImagePath = value;
  return true;
}

bool SetVanishAfterBlocks(std::string_view value, ProgramOptions& options) {
  const auto blocks = ParseNumber(value, 1, kMostBlocks);
  if (!blocks) return false;
  options.vanishAfterBlocks = *blocks;
  return true;
}

struct ValueOption {
  std::string_view name;
  std::string_view expected;  // for the error message
  bool (*apply)(std::string_view value, ProgramOptions& options);
};

constexpr std::array<ValueOption, 21> kValueOptions{{
    {"--socket", "a path of 1 to 106 bytes", SetSocket},
    {"--max-hosts", "1 to 64", SetMaxHosts},
    {"--name", "UTF-8 text that GBK can hold", SetIdentity<0>},
    {"--model", "UTF-8 text that GBK can hold", SetIdentity<1>},
    {"--manufacturer", "UTF-8 text that GBK can hold", SetIdentity<2>},
    {"--serial", "UTF-8 text that GBK can hold", SetIdentity<3>},
    {"--firmware-version", "UTF-8 text that GBK can hold", SetIdentity<sim::kFirmwareVersionText>},
    {"--hardware-version", "UTF-8 text that GBK can hold", SetIdentity<5>},
    {"--in", "a report length from 2 to 128", SetIn},
    {"--out", "a report length from 2 to 128", SetOut},
    {"--detect-answer", "sync, echo or none", SetDetectAnswer},
    {"--parameter-reply", "asked, 0x82 or format1", SetParameterReply},
    {"--report-delay-ms", "0 to 1000", SetReportDelay},
    {"--battery-interval-ms", "0 to 86400000", SetBatteryInterval},
    {"--battery-raw", "0 to 65535", SetBatteryRaw},
    {"--battery-steps", "1 to 1000 values of 0 to 65535, separated by commas", SetBatterySteps},
    {"--vanish-after-blocks", "1 to 196608", SetVanishAfterBlocks},
    {"--away-ms", "0 to 86400000", SetAway},
    {"--save-image", "a file path", SetSaveImage},
    {"--restart-ms", "0 to 86400000", SetRestartPause},
    {"--version-after-update", "UTF-8 text that GBK can hold", SetVersionAfterUpdate},
}};

const ValueOption* FindValueOption(std::string_view name) {
  for (const ValueOption& option : kValueOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string BadValue(std::string_view option, std::string_view value, std::string_view expected) {
  return "bad value '" + std::string(value) + "' for " + std::string(option) + ": expected " + std::string(expected);
}

class Parser {
 public:
  explicit Parser(std::span<const std::string> words) : words_(words) {}

  std::optional<ProgramOptions> Run(std::string& error) {
    while (at_ < words_.size()) {
      if (!TakeOption(error)) return std::nullopt;
    }
    if (!Finish(error)) return std::nullopt;
    return std::move(options_);
  }

 private:
  bool TakeOption(std::string& error) {
    const std::string& word = words_[at_++];
    int* const faultBefore = std::exchange(lastFault_, nullptr);
    if (const std::size_t equals = word.find('='); word.starts_with("--") && equals != std::string::npos) {
      return TakeJoined(word.substr(0, equals), word.substr(equals + 1), faultBefore, error);
    }
    if (word == "--silent") {
      options_.card.silent = true;
    } else if (word == "--uhid") {
      options_.uhid = true;
    } else if (word == "--no-restart") {
      options_.restartAfterUpdate = false;
    } else if (word == "--trace") {
      options_.trace = true;
    } else if (word == "--times") {
      return TakeTimes(faultBefore, error);
    } else if (const FaultOption* fault = FindFaultOption(word)) {
      return TakeFault(*fault, error);
    } else if (const ValueOption* option = FindValueOption(word)) {
      return TakeValue(*option, error);
    } else {
      error = "unknown option '" + word + "'";
      return false;
    }
    return true;
  }

  // --option=value, for an option that takes a value.
  bool TakeJoined(std::string_view name, std::string value, int* faultBefore, std::string& error) {
    joined_ = std::move(value);
    if (name == "--times") return TakeTimes(faultBefore, error);
    const FaultOption* fault = FindFaultOption(name);
    if (fault && !fault->value.empty()) return TakeFault(*fault, error);
    if (const ValueOption* option = FindValueOption(name)) return TakeValue(*option, error);
    error = "unknown option '" + std::string(name) + "=" + *joined_ + "'";
    return false;
  }

  std::optional<std::string_view> NextValue(std::string_view option, std::string& error) {
    if (joined_) {
      value_ = std::move(*joined_);
      joined_.reset();
      return value_;
    }
    if (at_ == words_.size()) {
      error = std::string(option) + " needs a value";
      return std::nullopt;
    }
    return words_[at_++];
  }

  bool TakeValue(const ValueOption& option, std::string& error) {
    const auto value = NextValue(option.name, error);
    if (!value) return false;
    if (option.apply(*value, options_)) return true;
    error = BadValue(option.name, *value, option.expected);
    return false;
  }

  bool TakeFault(const FaultOption& fault, std::string& error) {
    const auto value = fault.value.empty() ? std::string_view{} : NextValue(fault.name, error);
    if (!value) return false;
    lastFault_ = fault.arm(*value, options_.faults);
    if (!lastFault_) error = BadValue(fault.name, *value, fault.value);
    return lastFault_ != nullptr;
  }

  // `faultTimes` is the count of the fault armed by the option just before.
  bool TakeTimes(int* faultTimes, std::string& error) {
    if (!faultTimes) {
      error = "--times has to follow a fault option";
      return false;
    }
    const auto value = NextValue("--times", error);
    if (!value) return false;
    const auto times = ParseNumber(*value, 1, kMostTimes);
    if (!times) {
      error = BadValue("--times", *value, "1 to 1000000");
      return false;
    }
    *faultTimes = static_cast<int>(*times);
    return true;
  }

  // The card checks its configuration as a whole, the length of all identity texts together too.
  bool Finish(std::string& error) {
    if (options_.socketPath.empty() == !options_.uhid) {
      error = options_.uhid ? "--socket and --uhid exclude each other" : "--socket PATH or --uhid is required";
      return false;
    }
    const sim::VirtualCard probe(options_.card);
    if (probe.Violations().empty()) return true;
    error = "bad " + probe.Violations().front();
    return false;
  }

  std::span<const std::string> words_;
  std::size_t at_ = 0;
  ProgramOptions options_;
  int* lastFault_ = nullptr;  // the count of the fault armed by the option just taken
  std::optional<std::string> joined_;  // the value of --option=value, until taken
  std::string value_;
};

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }
bool IsVersion(const std::string& word) { return word == "--version"; }

}  // namespace

std::optional<ProgramOptions> ParseProgramOptions(std::span<const std::string> words, std::string& error) {
  ProgramOptions options;
  options.help = std::any_of(words.begin(), words.end(), IsHelp);
  options.version = std::any_of(words.begin(), words.end(), IsVersion);
  if (options.help || options.version) return options;
  return Parser(words).Run(error);
}

const char* UsageText() {
  return "usage: t6card-sim --socket PATH [options]\n"
         "       t6card-sim --uhid [options]\n"
         "\n"
         "Serves a virtual Oroval Ventra t6 on a Unix SOCK_SEQPACKET socket, one report per datagram,\n"
         "for t6ctl --device unix:PATH[?in=N&out=N]. As the hardware, the card has one link whatever\n"
         "the number of connections: every report it sends goes to every host, and every host's reports\n"
         "feed that link, so programs take turns through the card's lock, the file PATH.lock, which the\n"
         "card makes beside its socket and never removes. When the last host leaves, the card forgets\n"
         "the link and keeps its settings.\n"
         "With --uhid the card is a USB HID device (vendor 0416, product 1291) that the kernel serves\n"
         "through /dev/uhid, found by t6ctl among the hidraw devices; the host is there from the first\n"
         "open of its hidraw node to the last close.\n"
         "\n"
         "  --socket PATH              where to listen; a socket file there is replaced, nothing else\n"
         "  --max-hosts N              hosts on the socket at once, 1 to 64 (default 4); one more is\n"
         "                             closed at once\n"
         "  --uhid                     a HID device through /dev/uhid instead (root, or access to it)\n"
         "  --name, --model, --manufacturer, --serial, --firmware-version (default 1.0.4),\n"
         "  --hardware-version TEXT    the card's identity, in UTF-8; the card sends it in GBK\n"
         "  --in N, --out N            input and output report lengths with the report id, 2 to 128\n"
         "                             (default 65 each)\n"
         "  --detect-answer sync|echo|none   the answer to the detect sequence (default sync)\n"
         "  --parameter-reply asked|0x82|format1   the answer to getpara: in the format the host asked\n"
         "                             for (default), 0x82 with the reverb record alone, or format 1\n"
         "                             (settings and effects, no reverb) whatever was asked\n"
         "  --silent                   checks what the host sends, sends nothing\n"
         "  --report-delay-ms N        waits N ms (0 to 1000) before taking or sending each report\n"
         "  --battery-interval-ms N    a battery report every N ms once the EA session is open (0: none)\n"
         "  --battery-raw N            the battery voltage in hundredths of a volt (default 385)\n"
         "  --battery-steps N,N,...    a battery that changes: each report takes the next voltage, in\n"
         "                             hundredths of a volt, and the last one repeats (up to 1000)\n"
         "  --trace                    every report in and out, in hex, on standard error\n"
         "  --save-image FILE          writes the image the card holds to FILE after each firmware\n"
         "                             write it confirms, before its answer goes out (once: a repeated\n"
         "                             updateOver is confirmed again and saves nothing)\n"
         "  --version-after-update TEXT   the firmware version the card reports once it restarted after\n"
         "                             a write it confirmed (default: the version it had)\n"
         "  --restart-ms N             how long the card is away when it restarts after a confirmed\n"
         "                             write, 0 to 86400000 (default 2000)\n"
         "  --no-restart               keeps the link after a confirmed write, with the version it had\n"
         "  -h, --help                 this text\n"
         "  --version                  the program's version\n"
         "\n"
         "faults, each striking once unless --times N follows it:\n"
         "  --refuse-update-start STATUS   --fail-erase STATUS        --resend-block K\n"
         "  --fail-block K[:STATUS]        --deny-update-over         --short-blocks M\n"
         "  --confirm-at-start             --overstate-blocks EXTRA\n"
         "  --drop-reply OPCODE            --delay-reply OPCODE:MS\n"
         "  --record-out-of-range reverb|advanced|texiao:BYTE:VALUE\n"
         "  (K counts blocks from 0 after the update start; --confirm-at-start answers the update start\n"
         "  with 0x93 status 1 and starts nothing; --overstate-blocks makes a block's answer claim EXTRA\n"
         "  (1 to 211) bytes more than it took; numbers in decimal or 0x hex)\n"
         "\n"
         "leaving and coming back:\n"
         "  SIGUSR1 makes the card leave (closes every connection, removes the socket or the HID device);\n"
         "  SIGUSR2 brings it back. SIGINT or SIGTERM removes the socket or device and ends the program.\n"
         "  --vanish-after-blocks N    leaves after taking N firmware blocks (once)\n"
         "  --away-ms N                comes back on its own N ms after leaving (0: on SIGUSR2 only)\n"
         "  As the hardware, the card restarts into the new firmware after a write it confirmed: once\n"
         "  its answer has gone out it leaves, and comes back after --restart-ms (unless --no-restart).\n"
         "\n"
         "exit status: 0 ended by a signal, 1 cannot serve at PATH or make the HID device, 2 bad options\n";
}

}  // namespace t6::cardsim
