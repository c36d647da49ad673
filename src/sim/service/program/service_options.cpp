/*
 * Parses the version service's command line with CLI11 into ServiceOptions. AddOptions binds each
 * option straight into the options' VersionConfig and reads the firmware file as soon as
 * --firmware is seen. It checks each text option by putting it into a throwaway VersionConfig and
 * asking ConfigProblem. --misbehave values are gathered as strings and checked on the way in. They
 * become Misbehaviour entries only after a parse that goes on, so --help or --version leaves the
 * list untouched.
 */
#include "sim/service/program/service_options.h"

#include <memory>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/help_format.h"
#include "cli/number_validators.h"
#include "core/base/user_file.h"
#include "sim/service/misbehaviour.h"

namespace t6::service {

namespace {

// Room for images past the card's own limit, so that a client's refusal of them can be tried.
constexpr std::size_t kMostFirmwareBytes = 1024 * 1024;

constexpr const char* kDescription =
    "Serves the maker's version service on 127.0.0.1 until SIGINT or SIGTERM, and says\n"
    "\"listening on http://127.0.0.1:PORT/admin/appios\" once it listens.";

// The continuation lines are indented 24 spaces to line up with the help column width that
// ParseServiceOptions sets.
constexpr const char* kMisbehaviours =
    "may be given more than once:\n"
    "      not-found, not-json, slow:MS, gzip, redirect:STATUS (301, 302, 303, 307 or\n"
    "      308 to the same route under /moved)\n"
    "                        on every route, or on one with @check, @firmware or @page\n"
    "      wrong-checksum, string-filesize, negative-filesize, array-description,\n"
    "      huge-filesize     in the check's answer\n"
    "      short-body, first-download-short\n"
    "                        in the image's download";

// A file the user names: never a FIFO or a device, read no further than the limit.
void ReadFirmware(const std::string& path, VersionConfig& config) {
  // Runs while the command line is parsed; the throw ends CLI11's parse with this message.
  const FileText file = ReadUserFile(path, kMostFirmwareBytes);
  if (file.status == FileStatus::kOk && !file.bytes.empty()) {
    config.firmware = std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
    return;
  }
  const bool size = file.status == FileStatus::kOk || file.status == FileStatus::kTooLarge;
  throw CLI::ValidationError("--firmware", "--firmware: " + path + ": " +
                                               (size ? std::string("a firmware image is 1 byte to 1 MiB") : file.reason));
}

// The option's value as the service would hold it, checked as the service checks it.
template <auto member>
CLI::Validator ServedAs(std::string option) {
  // member points into VersionConfig. The value goes into an otherwise default probe, and any
  // problem is reported under this option's name. The empty description keeps the validator out of
  // the help text.
  return CLI::Validator(
      [option](const std::string& value) {
        VersionConfig probe;
        probe.*member = value;
        const std::string problem = ConfigProblem(probe);
        // CLI11 reads an empty string as a pass; a problem gets the option's name in front, as in
        // "--page: ...".
        return problem.empty() ? problem : option + ": " + problem;
      },
      "");
}

CLI::Validator Misbehaviour() {
  return CLI::Validator(
      [](const std::string& value) {
        // Only checks: the parsed value is dropped and the text is parsed again after the whole
        // line has been read.
        return ParseMisbehaviour(value) ? std::string() : "--misbehave: no misbehaviour " + value;
      },
      "");
}

void AddOptions(CLI::App& app, ServiceOptions& options, std::vector<std::string>& misbehaviours) {
  VersionConfig& config = options.config;
  // The text passes through cli::DecimalIn's bounds, so a value outside 0 to 65535 is refused with
  // the given message.
  app.add_option("--port", options.port, "0 to 65535; 0 (the default) takes a free one")
      ->type_name("N")
      ->transform(cli::DecimalIn(0, 65535, [](const std::string&) { return "--port: a port from 0 to 65535"; }));
  // The callback reads the file as soon as --firmware is seen, so a bad file fails the parse like
  // a bad value.
  app.add_option_function<std::string>(
         "--firmware", [&config](const std::string& path) { ReadFirmware(path, config); },
         "offers this image (1 byte to 1 MiB) for type t6-release")
      ->type_name("FILE");
  app.add_option("--firmware-version", config.firmwareVersion, "the version offered with it (default 1.0.5)")
      ->type_name("V")
      ->check(ServedAs<&VersionConfig::firmwareVersion>("--firmware-version"));
  app.add_option("--description", config.description, "the offer's description, UTF-8")
      ->type_name("TEXT")
      ->check(ServedAs<&VersionConfig::description>("--description"));
  app.add_flag("--always-offer", config.alwaysOffer,
               "offers the image whatever version the card reports; without it only a card that reports an "
               "older version gets the offer");
  app.add_option("--panel-version", config.panelVersion, "offers this panel version for type panel-t6-release")
      ->type_name("V")
      ->check(ServedAs<&VersionConfig::panelVersion>("--panel-version"));
  app.add_option("--page", config.pageUrl,
                 "the download page the panel offer names; without it the panel uses its own")
      ->type_name("URL")
      ->check(ServedAs<&VersionConfig::pageUrl>("--page"));
  // expected(1) takes one value per occurrence and take_all keeps every occurrence, so
  // "--misbehave slow:250 --misbehave gzip" yields two.
  app.add_option("--misbehave", misbehaviours, kMisbehaviours)->type_name("MODE")->expected(1)->take_all()->check(Misbehaviour());
  app.get_option("--help")->description("this text");
}

}  // namespace

cli::ParseResult ParseServiceOptions(std::span<const std::string> words, ServiceOptions& options) {
  CLI::App app(kDescription, "t6version-service");
  cli::UseConventions(app);
  auto formatter = std::make_shared<cli::HelpFormatter>();
  formatter->column_width(24);
  app.formatter(formatter);
  std::vector<std::string> misbehaviours;
  AddOptions(app, options, misbehaviours);
  const cli::ParseResult result =
      cli::Parse(app, std::vector<std::string>(words.begin(), words.end()), "t6version-service " T6_PROGRAM_VERSION);
  // Help, version and errors return here, before any misbehaviour is added.
  if (result.kind != cli::ParseResult::Kind::kGoOn) return result;
  // Each was checked as it was read.
  for (const std::string& misbehaviour : misbehaviours) options.config.misbehaviours.push_back(*ParseMisbehaviour(misbehaviour));
  return result;
}

}  // namespace t6::service
