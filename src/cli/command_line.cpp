#include "cli/command_line.h"

#include <algorithm>
#include <memory>

#include "cli/help_format.h"

namespace t6::cli {

namespace {

constexpr const char* kHelp = "--help";
constexpr const char* kVersion = "--version";

ParseResult Refusal(std::string text, std::string command = {}) {
  return {ParseResult::Kind::kUsageError, std::move(text), std::move(command)};
}

// The option a CLI11 message starts with: "--device: 1 required TEXT missing".
std::string NamedOption(const std::string& message) {
  return message.substr(0, message.find_first_of(": "));
}

std::string ProblemOf(const CLI::ParseError& error) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // CLI11 names a flag given a value without its dashes.
    if (message.ends_with("flag override")) return "--" + NamedOption(message) + " takes no value";
    return NamedOption(message) + " needs a value";
  }
  // A validator says the whole of it; CLI11 puts the option's name before.
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    const std::size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) return "bad value: " + message;
  return message;
}

bool IsOption(std::string_view word) { return word.size() > 1 && word.starts_with('-') && word != "--"; }

const CLI::App* SiblingTaking(const CLI::App& app, const std::string& option) {
  for (const CLI::App* command : app.get_subcommands({})) {
    for (const CLI::Option* known : command->get_options()) {
      if (known->check_name(option)) return command;
    }
  }
  return nullptr;
}

const CLI::Option* FindOption(const CLI::App& app, const std::string& name) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->check_name(name)) return option;
  }
  for (const CLI::App* command : app.get_subcommands({})) {
    if (const CLI::Option* option = FindOption(*command, name)) return option;
  }
  return nullptr;
}

// CLI11 takes "--opt=" for "--opt" and the next word for its value.
std::optional<ParseResult> EmptyValue(const CLI::App& app, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return std::nullopt;
    if (!word.starts_with("--") || !word.ends_with('=')) continue;
    const std::string name = word.substr(0, word.find('='));
    const CLI::Option* option = FindOption(app, name);
    if (option == nullptr) return Refusal("unknown option " + name);
    return Refusal(name + (option->get_expected_max() == 0 ? " takes no value" : " needs a value"));
  }
  return std::nullopt;
}

// "--" ends the options wherever it stands: given before the subcommand, it goes after it, where
// CLI11 reads the words that follow as the subcommand's arguments.
void EndOptionsAfterSubcommand(const CLI::App& app, std::vector<std::string>& words) {
  const auto end = std::ranges::find(words, "--");
  if (end == words.end() || end + 1 == words.end()) return;
  const auto commands = app.get_subcommands({});
  const bool names = std::ranges::any_of(commands, [&](const CLI::App* command) { return command->check_name(end[1]); });
  if (names) std::iter_swap(end, end + 1);
}

// The words no option or positional took, in order: the program's and its subcommands'.
std::vector<std::string> Leftovers(const CLI::App& app) {
  std::vector<std::string> words = app.remaining();
  for (const CLI::App* command : app.get_subcommands()) {
    std::ranges::copy(Leftovers(*command), std::back_inserter(words));
  }
  std::erase(words, "--");
  return words;
}

// The deepest subcommand given: the one a usage error or the help concerns.
const CLI::App* Chosen(const CLI::App& app) {
  const auto given = app.get_subcommands();
  return given.empty() ? &app : Chosen(*given.front());
}

std::optional<ParseResult> LeftoverProblem(const CLI::App& app) {
  const std::vector<std::string> words = Leftovers(app);
  if (words.empty()) return std::nullopt;
  const CLI::App* chosen = Chosen(app);
  const std::string command = chosen == &app ? "" : chosen->get_name();
  const auto option = std::ranges::find_if(words, IsOption);
  if (option != words.end()) {
    const std::string name = option->substr(0, option->find('='));
    if (SiblingTaking(app, name) != nullptr && chosen != &app) return Refusal(name + " does not apply here", command);
    return Refusal("unknown option " + name);
  }
  const bool commandMissing = chosen == &app && !app.get_subcommands({}).empty();
  if (commandMissing) return Refusal("unknown command '" + words.front() + "'");
  return Refusal("unexpected argument '" + words.front() + "'", command);
}

}  // namespace

void UseConventions(CLI::App& app) {
  app.set_help_flag();
  app.add_flag("-h,--help")->description("this text");
  app.add_flag(kVersion)->description("the program's version");
  app.option_defaults()->disable_flag_override();
  // An option given again takes its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.allow_extras();
  app.fallthrough();
  // One subcommand a line: after it, a word that names another is one of its arguments.
  app.require_subcommand(0, 1);
  app.formatter(std::make_shared<HelpFormatter>());
}

ParseResult Parse(CLI::App& app, std::vector<std::string> words, std::string_view versionLine) {
  if (auto problem = EmptyValue(app, words)) return *problem;
  EndOptionsAfterSubcommand(app, words);
  std::ranges::reverse(words);
  try {
    app.parse(words);
  } catch (const CLI::ParseError& error) {
    return Refusal(ProblemOf(error));
  }
  if (auto problem = LeftoverProblem(app)) return *problem;
  if (app.get_option(kVersion)->count() > 0) return {ParseResult::Kind::kAnswer, std::string(versionLine) + "\n", {}};
  if (app.get_option(kHelp)->count() > 0) return {ParseResult::Kind::kAnswer, Chosen(app)->help(), {}};
  return {};
}

}  // namespace t6::cli
