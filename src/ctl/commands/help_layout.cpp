/*
 * Lays out t6ctl's help from the CLI11 parser's own options and subcommands. make_help gives the
 * program's help when the app has no parent and a command's help otherwise, then flows the text to
 * cli::kHelpWidth. The program's help is a usage line built from the shown options, one line per
 * subcommand, the option table, then HelpNotes(). A command's help is its usage, its description,
 * the details from its CommandInfo, its flag table and its examples.
 */
#include "ctl/commands/help_layout.h"

#include <algorithm>

#include "cli/flow_text.h"
#include "cli/help_format.h"
#include "ctl/commands/commands.h"

namespace t6::ctl {

namespace {

using cli::OptionName;

// A synopsis shorter than this shares its line with the description; either way the description
// starts at column 25 (2 spaces of indent plus 23).
constexpr std::size_t kSynopsisWidth = 22;
constexpr std::size_t kOptionWidth = 16;
// A command's flags stand in a column at least this wide, or three spaces past the longest.
constexpr std::size_t kFlagWidth = 10;

// The program's options that its help shows, --help and --version last.
std::vector<const CLI::Option*> Shown(const CLI::App& app) {
  // Only grouped, non-positional options are kept, so the command flags that AddProgramOptions
  // registers with group "" stay out of the program's help.
  std::vector<const CLI::Option*> shown;
  for (const CLI::Option* option : app.get_options()) {
    if (!option->get_group().empty() && option->nonpositional()) shown.push_back(option);
  }
  // Options for which cli::AnswersItself is true move to the end, and the others keep their
  // registration order.
  std::ranges::stable_partition(shown, [](const CLI::Option* option) { return !cli::AnswersItself(*option); });
  return shown;
}

// Pads with spaces up to width; text already that long or longer comes back as it is and is never
// cut.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// "[--device ADDR] [--timeout S] [--trace]"
std::string ProgramSynopsis(const CLI::App& app) {
  std::vector<std::string> parts;
  for (const CLI::Option* option : Shown(app)) {
    // Self-answering options are listed in the option table but left out of the usage line.
    if (!cli::AnswersItself(*option)) parts.push_back("[" + OptionName(*option) + "]");
  }
  return CLI::detail::join(parts, " ");
}

// "get [FIELD...] [--json] [--english]"
std::string CommandSynopsis(const CLI::App& command) {
  std::string synopsis = command.get_name();
  for (const CLI::Option* option : command.get_options()) {
    // Flags are bracketed; the positional option shows the type name that AddCommand set from the
    // command's arguments, such as "[FIELD...]".
    synopsis += " " + (option->nonpositional() ? "[" + OptionName(*option) + "]" : option->get_type_name());
  }
  return synopsis;
}

std::string CommandLine(const CLI::App& command) {
  const std::string synopsis = CommandSynopsis(command);
  // For example, "info [--json]" is 13 characters and is padded to 23. A 30-character synopsis
  // sits alone, with its description on the next line after 25 spaces.
  if (synopsis.size() < kSynopsisWidth) return "  " + Padded(synopsis, kSynopsisWidth + 1) + command.get_description() + "\n";
  return "  " + synopsis + "\n" + std::string(kSynopsisWidth + 3, ' ') + command.get_description() + "\n";
}

std::string ProgramHelp(const CLI::App& app) {
  std::string text = "usage: t6ctl " + ProgramSynopsis(app) + " COMMAND ...\n\n" + app.get_description() + "\n\ncommands:\n";
  for (const CLI::App* command : app.get_subcommands({})) text += CommandLine(*command);
  const std::vector<const CLI::Option*> options = Shown(app);
  // The table's heading is the first shown option's group, so at least one option must be shown.
  // options.cpp gives every program option kOptionsGroup.
  text += "\n" + options.front()->get_group() + ":\n";
  for (const CLI::Option* option : options) {
    text += "  " + Padded(OptionName(*option), kOptionWidth) + option->get_description() + "\n";
  }
  return text + "\n" + HelpNotes();
}

std::string FlagLines(const CLI::App& command) {
  std::size_t width = kFlagWidth;
  const auto flags = command.get_options([](const CLI::Option* option) { return option->nonpositional(); });
  // For example, with "--english" as the longest flag, the width is max(10, 9 + 3) = 12.
  for (const CLI::Option* flag : flags) width = std::max(width, OptionName(*flag).size() + 3);
  std::string lines;
  for (const CLI::Option* flag : flags) lines += "  " + Padded(OptionName(*flag), width) + flag->get_description() + "\n";
  return lines;
}

std::string CommandHelp(const CLI::App& command) {
  // A command's usage repeats the program's option synopsis, taken from its parent app.
  const std::string options = "usage: t6ctl " + ProgramSynopsis(*command.get_parent()) + " ";
  const std::string synopsis = CommandSynopsis(command);
  // The command stays with what it takes, under the program's name where the line is too long.
  const std::string usage = options.size() + synopsis.size() <= cli::kHelpWidth
                                ? options + synopsis
                                : options + "\n" + std::string(std::string_view("usage: t6ctl ").size(), ' ') + synopsis;
  std::string text = usage + "\n\n" + command.get_description() + ".\n";
  // Each subcommand is built from a CommandInfo in AddCommand, so looking up its name is expected
  // to find that entry.
  const CommandInfo* info = FindCommand(command.get_name());
  const std::string flags = FlagLines(command);
  // A blank line goes before details and flags only when at least one of them has text.
  if (!info->details.empty() || !flags.empty()) text += "\n" + std::string(info->details) + flags;
  return text + "\n" + std::string(info->examples) + "\nt6ctl --help lists every command, the options and the exit statuses.\n";
}

}  // namespace

// The name and mode arguments are not used; whether the app has a parent alone picks the layout.
std::string HelpLayout::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
  const std::string text = app->get_parent() == nullptr ? ProgramHelp(*app) : CommandHelp(*app);
  return cli::FlowText(text, cli::kHelpWidth);
}

}  // namespace t6::ctl
