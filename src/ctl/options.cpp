/*
 * Parses the command line into Options and holds the help text. Leading words that start with a
 * dash are options. The first word that does not is the command, and every word after it, dashed
 * or not, becomes its arguments. Help and version end parsing without a command, and an unknown
 * option or a missing value fails with a one-line error.
 */
#include "ctl/options.h"

#include <charconv>

namespace t6::ctl {

namespace {

// Accepts only a whole decimal number that fills the text, from 1 to 86400 seconds (one day). For
// example, "10" passes, while "10s", "0" and "-5" fail, and a value too big for int fails through
// from_chars' range error.
bool ParseSeconds(const std::string& text, int& seconds) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  return problem == std::errc{} && end == text.data() + text.size() && seconds > 0 && seconds <= 86400;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& words, std::string& error) {
  Options options;
  std::size_t at = 0;
  // Option parsing stops at the first word without a leading dash, so an option placed after the
  // command stays among its arguments.
  for (; at < words.size() && words[at].starts_with("-"); ++at) {
    const std::string& word = words[at];
    // A value-taking option given as the last word falls through to the error branch, which then
    // reports the missing value.
    const bool hasValue = at + 1 < words.size();
    if (word == "-h" || word == "--help") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word == "--trace") {
      options.trace = true;
    } else if (word == "--device" && hasValue) {
      // ++at consumes the value word, even one starting with a dash. A repeated --device keeps the
      // last value.
      options.device = words[++at];
    } else if (word == "--timeout" && hasValue) {
      // A bad value ends parsing at once, and the error quotes the offending word back.
      if (!ParseSeconds(words[++at], options.timeoutSeconds)) {
        error = "bad --timeout '" + words[at] + "': give whole seconds, 1 to 86400";
        return std::nullopt;
      }
    } else {
      error = (word == "--device" || word == "--timeout") ? word + " needs a value" : "unknown option " + word;
      return std::nullopt;
    }
  }
  // Help or version returns before the command check, whether or not other words follow.
  if (options.help || options.version) return options;
  if (at == words.size()) {
    error = "no command given";
    return std::nullopt;
  }
  options.command = words[at];
  // The arguments start just after the command word, and the cast keeps the iterator arithmetic
  // signed.
  options.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(at) + 1, words.end());
  return options;
}

const char* UsageText() {
  return "usage: t6ctl [--device ADDR] [--timeout S] [--trace] COMMAND ...\n"
         "\n"
         "Drives an Oroval Ventra t6 sound card.\n"
         "\n"
         "commands:\n"
         "  info                   the card's name, model, manufacturer, serial, firmware, hardware\n"
         "  get [--json]           the card's settings, one FIELD=VALUE per line (or one JSON object)\n"
         "  set FIELD=VALUE...     changes settings; each record written once\n"
         "  mix on|off             stereo mix\n"
         "  charge on|off          charging\n"
         "  play N                 plays host effect N (1 to 36) once\n"
         "  battery                waits for the card's next battery report\n"
         "  flash FILE [--yes] [--force]\n"
         "                         writes a firmware image (1 to 98304 bytes); asks first on a terminal\n"
         "  check-update           asks the version service for newer firmware for this card\n"
         "  update [--yes] [--force]\n"
         "                         checks, downloads, verifies and (once confirmed) writes it\n"
         "  watch [--json]         one line per change of the card until interrupted (JSON Lines)\n"
         "\n"
         "options:\n"
         "  --device ADDR   /dev/hidrawN, or unix:PATH[?in=N&out=N] for a virtual card;\n"
         "                  without it the card is searched among the hidraw devices\n"
         "  --timeout S     give up when the card has not moved on for S seconds (default 10)\n"
         "  --trace         protocol trace on standard error\n"
         "  -h, --help      this text\n"
         "  --version       the program's version\n"
         "\n"
         "While the panel t6panel runs, t6ctl reaches the card through it on the session bus;\n"
         "otherwise it opens the card itself, waiting while another program holds it.\n"
         "The version service is asked at T6_VERSION_SERVICE_URL when that is set.\n"
         "\n"
         "A write needs a battery of 3.60 V or more when the card has reported one (--force: write\n"
         "all the same, on the card itself; the running panel keeps its check). When\n"
         "/etc/t6panel/trusted-firmware.sha256 or $XDG_CONFIG_HOME/t6panel/trusted-firmware.sha256\n"
         "exists (sha256sum format), only an image listed there is written or offered.\n"
         "\n"
         "exit status: 0 done, 1 the card refused or reported an error, 2 usage error or bad value,\n"
         "3 no card, 4 time-out, 5 the version service could not be reached or gave no usable reply,\n"
         "6 the card is in use by another program\n";
}

}  // namespace t6::ctl
