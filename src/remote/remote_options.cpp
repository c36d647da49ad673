/*
 * Reads t6remote's command line into RemoteOptions with CLI11, adding an address check and a port
 * range to the project's shared conventions and help layout.
 */
#include "remote/remote_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/help_format.h"
#include "cli/number_validators.h"

namespace t6::remote {

namespace {

constexpr const char* kDescription =
    "Serves the card's page for a phone until SIGINT or SIGTERM, or until the panel leaves the\n"
    "session bus, and says \"listening on http://ADDR:PORT/TOKEN/\" once it listens. The page\n"
    "reaches the card through the running panel; every request must carry the token.";

// One address: the page's Host and Origin are checked against it, which "every address" has none.
CLI::Validator Ipv4() {
  return CLI::Validator(
      [](const std::string& value) {
        in_addr parsed{};
        // inet_pton gives 1 only for a well-formed dotted IPv4 address.
        if (::inet_pton(AF_INET, value.c_str(), &parsed) != 1) return std::string("--address: an IPv4 address such as 192.168.1.20");
        if (parsed.s_addr == INADDR_ANY) return std::string("--address: one address of this computer, not 0.0.0.0");
        return std::string();
      },
      "");
}

}  // namespace

cli::ParseResult ParseRemoteOptions(std::span<const std::string> words, RemoteOptions& options) {
  CLI::App app(kDescription, "t6remote");
  cli::UseConventions(app);
  auto formatter = std::make_shared<cli::HelpFormatter>();
  formatter->column_width(24);
  app.formatter(formatter);
  app.add_option("--address", options.address, "the IPv4 address to listen on (default 127.0.0.1)")
      ->type_name("IPV4")
      ->check(Ipv4());
  app.add_option("--port", options.port, "0 to 65535; 0 (the default) takes a free one")
      ->type_name("N")
      ->transform(cli::DecimalIn(0, 65535, [](const std::string&) { return "--port: a port from 0 to 65535"; }));
  app.get_option("--help")->description("this text");
  // The version text is joined to the literal at compile time, so T6_PROGRAM_VERSION has to be a
  // string literal.
  return cli::Parse(app, std::vector<std::string>(words.begin(), words.end()), "t6remote " T6_PROGRAM_VERSION);
}

}  // namespace t6::remote
