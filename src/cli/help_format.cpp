/*
 * Builds a program's help text for CLI11. make_help joins a usage block (left out when the
 * description starts with its own), the description, one block of option lines per group and the
 * footer, then FlowText refills the whole within kHelpWidth. Groups puts the default group first,
 * then each other group in the order its first option appears. GroupLines lists --help and
 * --version after that group's other options.
 */
#include "cli/help_format.h"

#include <algorithm>
#include <vector>

#include "cli/flow_text.h"

namespace t6::cli {

namespace {

constexpr const char* kDefaultGroup = "Options";

// "[--misbehave MODE]..."
std::string Synopsis(const CLI::Option& option) {
  const bool repeats = option.get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
  return "[" + OptionName(option) + "]" + (repeats ? "..." : "");
}

// "demo take" for the subcommand take of the program demo.
std::string FullName(const CLI::App& app) {
  const CLI::App* parent = app.get_parent();
  return parent == nullptr ? app.get_name() : FullName(*parent) + " " + app.get_name();
}

std::string UsageLines(const CLI::App& app) {
  const std::string lead = "usage: " + FullName(app);
  std::string text = lead;
  std::size_t lineStart = 0;
  for (const CLI::Option* option : app.get_options()) {
    // Options with no group are left out of the usage line, as are --help and --version.
    if (AnswersItself(*option) || option->get_group().empty()) continue;
    const std::string item = option->nonpositional() ? Synopsis(*option) : option->get_type_name() + "...";
    // Current line's length plus a space and the item: a line of 75 columns with a 6-column item
    // makes 82, so the item starts a new line.
    if (text.size() - lineStart + 1 + item.size() > kHelpWidth) {
      text += "\n" + std::string(lead.size(), ' ');
      // Set just past the newline, so the new line's indent counts toward its length.
      lineStart = text.size() - lead.size();
    }
    text += " " + item;
  }
  return text + "\n";
}

std::string OptionLine(const CLI::Option& option, std::size_t width) {
  std::string name = "  " + OptionName(option);
  // Pads to the column width, but always leaves at least two spaces after the name: at width 30, "
  // --json" pads to 30, and a 29-column name pads to 31. The gap is where FlowText finds the
  // description to wrap under.
  name.resize(std::max(width, name.size() + 2), ' ');
  return name + option.get_description() + "\n";
}

std::vector<std::string> Groups(const CLI::App& app) {
  std::vector<std::string> groups{kDefaultGroup};
  for (const CLI::Option* option : app.get_options()) {
    const std::string& group = option->get_group();
    if (!group.empty() && std::ranges::find(groups, group) == groups.end()) groups.push_back(group);
  }
  return groups;
}

// The group's options, --help and --version last among the default group's.
std::string GroupLines(const CLI::App& app, const std::string& group, std::size_t width) {
  auto options = app.get_options(
      [&](const CLI::Option* option) { return option->get_group() == group && option->nonpositional(); });
  // stable_partition keeps each side in its registration order.
  std::ranges::stable_partition(options, [](const CLI::Option* option) { return !AnswersItself(*option); });
  std::string lines;
  for (const CLI::Option* option : options) lines += OptionLine(*option, width);
  // The default group's lines carry no heading.
  if (lines.empty() || group == kDefaultGroup) return lines;
  return group + ":\n" + lines;
}

}  // namespace

bool AnswersItself(const CLI::Option& option) {
  return option.check_name("--help") || option.check_name("--version");
}

std::string OptionName(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.get_snames()) names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
  std::string text = CLI::detail::join(names, ", ");
  if (option.get_expected_max() > 0) text += " " + option.get_type_name();
  return text;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
  // A program whose options do not read well as one list says its usage itself, first in its
  // description.
  const std::string& description = app->get_description();
  const bool ownUsage = description.starts_with("usage: ");
  std::string text = (ownUsage ? "" : UsageLines(*app) + "\n") + description + "\n";
  for (const std::string& group : Groups(*app)) {
    const std::string lines = GroupLines(*app, group, get_column_width());
    if (!lines.empty()) text += "\n" + lines;
  }
  if (!app->get_footer().empty()) text += "\n" + app->get_footer() + "\n";
  // Option lines start with spaces, so each stays a line of its own, while description and footer
  // lines are refilled as paragraphs.
  return FlowText(text, kHelpWidth);
}

}  // namespace t6::cli
