#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace t6::test {

// Environment variables set (or, with nullopt, unset) for as long as the object lives, and put
// back as they were after, in reverse, so that a name changed twice ends as it was.
class ScopedEnvironment {
 public:
  using Changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit ScopedEnvironment(const Changes& changes) {
    for (const auto& [name, value] : changes) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      Put(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) Put(saved->first, saved->second);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  Changes saved_;
};

}  // namespace t6::test
