#include "ctl/commands/options.h"

#include <charconv>
#include <string_view>

namespace t6::ctl {

namespace {

bool ParseSeconds(const std::string& text, int& seconds) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  return problem == std::errc{} && end == text.data() + text.size() && seconds > 0 && seconds <= 86400;
}

bool SetDevice(Options& options, const std::string& value, std::string& error) {
  options.device = value;
  if (!value.empty()) return true;
  error = "--device needs a value";
  return false;
}

bool SetTimeout(Options& options, const std::string& value, std::string& error) {
  if (ParseSeconds(value, options.timeoutSeconds)) return true;
  error = "bad --timeout '" + value + "': give whole seconds, 1 to 86400";
  return false;
}

struct ValueOption {
  std::string_view name;
  bool (*set)(Options& options, const std::string& value, std::string& error);
};

constexpr ValueOption kValueOptions[] = {
    {"--device", SetDevice},
    {"--timeout", SetTimeout},
};

struct SwitchOption {
  std::string_view name;
  bool Options::*global;  // null for a command's own flag
  CommandFlag flag;
};

constexpr SwitchOption kSwitchOptions[] = {
    {"-h", &Options::help, {}},        {"--help", &Options::help, {}},     {"--version", &Options::version, {}},
    {"--trace", &Options::trace, {}},  {"--json", nullptr, kFlagJson},     {"--english", nullptr, kFlagEnglish},
    {"--yes", nullptr, kFlagYes},      {"--force", nullptr, kFlagForce},   {"--follow", nullptr, kFlagFollow},
};

template <typename Table>
auto Find(const Table& table, std::string_view name) -> decltype(&table[0]) {
  for (const auto& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// One word that starts with "-"; `at` moves past a value taken from the next word.
bool TakeOption(const std::vector<std::string>& words, std::size_t& at, Options& options, std::string& error) {
  const std::string& word = words[at];
  const auto equals = word.starts_with("--") ? word.find('=') : std::string::npos;
  const std::string name = word.substr(0, equals);
  if (const SwitchOption* option = Find(kSwitchOptions, name)) {
    if (equals != std::string::npos) {
      error = name + " takes no value";
      return false;
    }
    if (option->global != nullptr) options.*(option->global) = true;
    options.commandFlags |= option->flag;
    return true;
  }
  const ValueOption* option = Find(kValueOptions, name);
  if (option == nullptr) {
    error = "unknown option " + name;
    return false;
  }
  if (equals != std::string::npos) return option->set(options, word.substr(equals + 1), error);
  if (at + 1 == words.size()) {
    error = name + " needs a value";
    return false;
  }
  return option->set(options, words[++at], error);
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& words, std::string& error) {
  Options options;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.size() > 1 && word.starts_with("-")) {
      if (!TakeOption(words, at, options, error)) return std::nullopt;
    } else if (options.command.empty()) {
      options.command = word;
    } else {
      options.arguments.push_back(word);
    }
  }
  if (options.command.empty() && !options.help && !options.version) {
    error = "no command given";
    return std::nullopt;
  }
  return options;
}

const char* CommandFlagName(CommandFlag flag) {
  for (const SwitchOption& option : kSwitchOptions) {
    if (option.global == nullptr && option.flag == flag) return option.name.data();
  }
  return "";
}

}  // namespace t6::ctl
