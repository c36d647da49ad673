/*
 * Builds t6ctl's CLI11 parser and turns a command line into Options. MakeParser registers the
 * program's options, the HelpLayout formatter and one subcommand per CommandInfo. Every callback
 * writes into the caller's Options by reference, so those Options must outlive the parser.
 * ParseCommandLine then runs cli::Parse, refuses a missing command, answers "help [COMMAND]"
 * itself, and refuses a command flag the chosen command does not take. A command flag may come
 * before the command or after it, and both set the same bit in commandFlags.
 */
#include "ctl/commands/options.h"

#include <utility>

#include "cli/command_line.h"
#include "cli/number_validators.h"
#include "core/base/sentence.h"
#include "core/card/card.h"
#include "ctl/commands/commands.h"
#include "ctl/commands/help_layout.h"

namespace t6::ctl {

namespace {

using Kind = cli::ParseResult::Kind;

// This table names the program-level copies of the command flags, names a misplaced flag in
// refusals, and serves CommandFlagName.
constexpr std::pair<CommandFlag, const char*> kFlagNames[] = {
    {kFlagJson, "--json"}, {kFlagEnglish, "--english"}, {kFlagYes, "--yes"}, {kFlagForce, "--force"}, {kFlagFollow, "--follow"},
};

// The group of the program's own options, named as its help shows it.
constexpr const char* kOptionsGroup = "options (before or after the command; --opt=VALUE or --opt VALUE; -- ends them)";

CLI::Validator DeviceAddress() {
  // CLI11 treats an empty return as success, so an address with no problem passes; otherwise the
  // problem becomes the error, with its first letter lowercased.
  return CLI::Validator([](const std::string& value) { return LowerFirst(Card::AddressProblem(value)); }, "");
}

std::string TimeoutRefusal(const std::string& value) {
  return "bad --timeout '" + value + "': give whole seconds, 1 to 86400";
}

void AddProgramOptions(CLI::App& app, Options& options) {
  app.add_option("--device", options.device, "/dev/hidrawN, or unix:PATH[?in=N&out=N] for a virtual card; "
                                             "without it the card is searched among the hidraw devices")
      ->type_name("ADDR")
      ->check(DeviceAddress());
  app.add_option("--timeout", options.timeoutSeconds,
                 "give up when the card has not moved on for S seconds (default 10)")
      ->type_name("S")
      ->transform(cli::DecimalIn(1, 86400, TimeoutRefusal));
  app.add_flag("--trace", options.trace, "protocol trace on standard error");
  app.get_option("--help")->description("this text; after a command, that command's help");
  app.get_option("--version")->description("t6ctl's version");
  // This loop must run before the command flags are added: they get group "" and so stay hidden
  // from the program's help.
  for (CLI::Option* option : app.get_options()) option->group(kOptionsGroup);
  // A command's flags before the command; one that the command does not take is refused by name.
  for (const auto& [flag, name] : kFlagNames) {
    // The structured binding is copied into flag because a lambda cannot capture it directly in
    // C++17; this flag sets the same bit as the subcommand's own.
    app.add_flag_callback(name, [&options, flag = flag] { options.commandFlags |= flag; })->group("");
  }
}

void AddCommand(CLI::App& app, const CommandInfo& command, Options& options) {
  CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.summary));
  if (!command.arguments.empty()) {
    // Positional words collect into options.arguments, and the type name is what the command's
    // synopsis shows.
    sub->add_option("arguments", options.arguments)->type_name(std::string(command.arguments));
  }
  for (const FlagHelp& flag : command.flags) {
    // A kFlagNone entry carries help text only and registers no flag.
    if (flag.flag == kFlagNone) continue;
    sub->add_flag_callback(CommandFlagName(flag.flag), [&options, bit = flag.flag] { options.commandFlags |= bit; },
                           std::string(flag.help));
  }
  // options.command stays empty when no subcommand was parsed, which ParseCommandLine refuses.
  sub->parse_complete_callback([&options, sub] { options.command = sub->get_name(); });
}

cli::ParseResult Refusal(std::string text, std::string command = {}) {
  return {Kind::kUsageError, std::move(text), std::move(command)};
}

// "help [COMMAND]": the program's help or the command's.
cli::ParseResult HelpCommand(const CLI::App& app, const std::vector<std::string>& arguments) {
  if (arguments.size() > 1) return Refusal("expected one command", "help");
  // Not app.help(), which answers for the command given: help itself.
  if (arguments.empty()) return {Kind::kAnswer, app.get_formatter()->make_help(&app, app.get_name(), {}), {}};
  for (const CLI::App* command : app.get_subcommands({})) {
    // help() goes through HelpLayout, so this gives that command's own layout.
    if (command->get_name() == arguments[0]) return {Kind::kAnswer, command->help(), {}};
  }
  return Refusal("unknown command '" + arguments[0] + "'", "help");
}

// A command's flag given where the command does not take it.
cli::ParseResult MisplacedFlag(const Options& options) {
  const CommandInfo* command = FindCommand(options.command);
  for (const auto& [flag, name] : kFlagNames) {
    // Flags are checked in table order, so the first misplaced one named there is the one refused.
    if ((options.commandFlags & flag) != 0 && (FlagsOf(*command) & flag) == 0) {
      return Refusal(std::string(name) + " does not apply here", options.command);
    }
  }
  return {};
}

}  // namespace

std::unique_ptr<CLI::App> MakeParser(Options& options) {
  auto app = std::make_unique<CLI::App>(std::string(kProgramDescription), "t6ctl");
  cli::UseConventions(*app);
  app->formatter(std::make_shared<HelpLayout>());
  AddProgramOptions(*app, options);
  for (const CommandInfo& command : Commands()) AddCommand(*app, command, options);
  return app;
}

cli::ParseResult ParseCommandLine(const std::vector<std::string>& words, Options& options) {
  // The parser is rebuilt on each call, with its callbacks bound to this options.
  const std::unique_ptr<CLI::App> app = MakeParser(options);
  cli::ParseResult result = cli::Parse(*app, words, VersionLine());
  // Help, version and usage errors come back from cli::Parse as they are.
  if (result.kind != Kind::kGoOn) return result;
  if (options.command.empty()) return Refusal("no command given");
  if (options.command == "help") return HelpCommand(*app, options.arguments);
  return MisplacedFlag(options);
}

const char* CommandFlagName(CommandFlag flag) {
  for (const auto& [known, name] : kFlagNames) {
    if (known == flag) return name;
  }
  // A flag missing from the table gets an empty name.
  return "";
}

}  // namespace t6::ctl
