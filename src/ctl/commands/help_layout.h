#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace t6::ctl {

// t6ctl's help as it has always been laid out, from its parser: the usage line, the commands
// each with what it takes, the options, the notes; a command's help with its own flags between
// its details and its examples. Filled within a terminal's width.
class HelpLayout : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

}  // namespace t6::ctl
