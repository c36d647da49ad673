#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace t6::cli {

// A terminal's width: every help is laid out within it.
inline constexpr std::size_t kHelpWidth = 80;

// CLI11's help, its paragraphs filled and its long option lines wrapped under their descriptions.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

}  // namespace t6::cli
