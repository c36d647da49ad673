#include "sim/service/program/service_options.h"

#include "core/base/user_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "sim/service/misbehaviour.h"

namespace t6::service {

namespace {

// Room for images past the card's own limit, so that a client's refusal of them can be tried.
constexpr std::size_t kMostFirmwareBytes = 1024 * 1024;

// Each takes an option's value and says what is wrong with it, or nothing.
using Apply = std::string (*)(const std::string& value, ServiceOptions& options);

std::string SetPort(const std::string& value, ServiceOptions& options) {
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) return "a port from 0 to 65535";
  options.port = port;
  return {};
}

// A file the user names: never a FIFO or a device, read no further than the limit.
std::string SetFirmware(const std::string& path, ServiceOptions& options) {
  const FileText file = ReadUserFile(path, kMostFirmwareBytes);
  if (file.status == FileStatus::kOk && !file.bytes.empty()) {
    options.config.firmware = std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
    return {};
  }
  const bool size = file.status == FileStatus::kOk || file.status == FileStatus::kTooLarge;
  return path + ": " + (size ? std::string("a firmware image is 1 byte to 1 MiB") : file.reason);
}

template <auto member>
std::string SetText(const std::string& value, ServiceOptions& options) {
  options.config.*member = value;
  return {};
}

std::string AddMisbehaviour(const std::string& value, ServiceOptions& options) {
  const auto misbehaviour = ParseMisbehaviour(value);
  if (!misbehaviour) return "no misbehaviour " + value + " (see --help)";
  options.config.misbehaviours.push_back(*misbehaviour);
  return {};
}

constexpr std::array<std::pair<std::string_view, Apply>, 7> kOptions{{
    {"--port", SetPort},
    {"--firmware", SetFirmware},
    {"--firmware-version", SetText<&VersionConfig::firmwareVersion>},
    {"--description", SetText<&VersionConfig::description>},
    {"--panel-version", SetText<&VersionConfig::panelVersion>},
    {"--page", SetText<&VersionConfig::pageUrl>},
    {"--misbehave", AddMisbehaviour},
}};

}  // namespace

std::optional<ServiceOptions> ParseServiceOptions(std::span<const std::string> words, std::string& error) {
  ServiceOptions options;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const std::string& name = words[at];
    bool* const flag = name == "--help" || name == "-h" ? &options.help
                       : name == "--version"              ? &options.version
                       : name == "--always-offer"         ? &options.config.alwaysOffer
                                                          : nullptr;
    if (flag != nullptr) {
      *flag = true;
      continue;
    }
    const auto option = std::ranges::find(kOptions, name, &std::pair<std::string_view, Apply>::first);
    if (option == kOptions.end()) {
      error = "unknown option " + name + " (see --help)";
      return std::nullopt;
    }
    if (at + 1 == words.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    const std::string problem = option->second(words[++at], options);
    if (!problem.empty()) {
      error = name + ": " + problem;
      return std::nullopt;
    }
  }
  error = ConfigProblem(options.config);
  if (!error.empty()) return std::nullopt;
  return options;
}

const char* UsageText() {
  return R"(usage: t6version-service [--port N] [--firmware FILE] [--firmware-version V]
                         [--description TEXT] [--panel-version V] [--page URL]
                         [--always-offer] [--misbehave MODE]...

Serves the maker's version service on 127.0.0.1 until SIGINT or SIGTERM, and says
"listening on http://127.0.0.1:PORT/admin/appios" once it listens.

  --port N              0 to 65535; 0 (the default) takes a free one
  --firmware FILE       offers this image (1 byte to 1 MiB) for type t6-release
  --firmware-version V  the version offered with it (default 1.0.5)
  --description TEXT    the offer's description, UTF-8
  --always-offer        offers the image whatever version the card reports; without
                        it only a card that reports an older version gets the offer
  --panel-version V     offers this panel version for type panel-t6-release
  --page URL            the download page the panel offer names; without it the
                        panel uses its own
  --misbehave MODE      may be given more than once:
      not-found, not-json, slow:MS, gzip, redirect:STATUS (301, 302, 303, 307 or
      308 to the same route under /moved)
                        on every route, or on one with @check, @firmware or @page
      wrong-checksum, string-filesize, negative-filesize, array-description,
      huge-filesize     in the check's answer
      short-body, first-download-short
                        in the image's download
  -h, --help            this text
  --version             the program's version
)";
}

}  // namespace t6::service
