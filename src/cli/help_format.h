#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace t6::cli {

// A terminal's width: every help is laid out within it.
inline constexpr std::size_t kHelpWidth = 80;

// A program's help as the programs lay it out: "usage: PROGRAM [--opt VALUE]..." (a repeatable
// option with "..."), its lines wrapped under the first option, unless the description starts
// with a usage of its own; the description; the options of
// CLI11's default group, then each other group under its name; the footer. Descriptions start
// at the column width and go on under themselves; paragraphs are filled within 80 columns.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

// -h/--help or --version, which a help lists after the program's own options.
bool AnswersItself(const CLI::Option& option);

// "--port N", "-h, --help": an option as the help names it.
std::string OptionName(const CLI::Option& option);

}  // namespace t6::cli
