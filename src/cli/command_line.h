#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "cli/parse_result.h"

namespace t6::cli {

// The programs' conventions on `app`, kept by the subcommands made after: -h/--help and --version
// as flags that Parse answers once the whole line is known to be good; an option takes its value
// as --opt VALUE or --opt=VALUE; a flag takes none; an option of the program stands before or
// after a subcommand, of which a line names one at most; the help laid out within 80 columns.
void UseConventions(CLI::App& app);

// `words` is the command line without the program's name; --version answers `versionLine`. A
// usage error says what is wrong in the programs' words ("unknown option --x", "--x needs a
// value", "--x takes no value", "--x does not apply here", "unknown command 'x'", "unexpected
// argument 'x'"), or as a validator said it (CLI11's "--x: " before it left out).
ParseResult Parse(CLI::App& app, std::vector<std::string> words, std::string_view versionLine);

}  // namespace t6::cli
