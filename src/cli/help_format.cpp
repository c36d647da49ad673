#include "cli/help_format.h"

#include "cli/flow_text.h"

namespace t6::cli {

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
  return FlowText(CLI::Formatter::make_help(app, std::move(name), mode), kHelpWidth);
}

}  // namespace t6::cli
