/*
 * Finds the XDG base folders from the environment. Each home folder takes its variable when that
 * holds an absolute path, and otherwise uses a default under $HOME. The data-folder list splits
 * XDG_DATA_DIRS on colons.
 */
#include "core/base/xdg_folders.h"

#include <cstdlib>
#include <string_view>

namespace t6 {

namespace {

std::string Folder(const char* variable, const char* underHome) {
  // An unset, empty or relative value falls through to the default under HOME.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, the empty string tells callers there is no folder.
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/" + underHome;
}

}  // namespace

std::string XdgConfigHome() { return Folder("XDG_CONFIG_HOME", ".config"); }
std::string XdgCacheHome() { return Folder("XDG_CACHE_HOME", ".cache"); }
std::string XdgStateHome() { return Folder("XDG_STATE_HOME", ".local/state"); }
std::string XdgDataHome() { return Folder("XDG_DATA_HOME", ".local/share"); }

std::vector<std::string> XdgDataDirs() {
  std::vector<std::string> folders;
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view rest = value != nullptr ? value : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (entry.starts_with('/')) folders.emplace_back(entry);
    // Entries that are empty or relative are dropped. For example, "/a::b:/c" gives /a and /c. A
    // trailing colon leaves an empty rest, which ends the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  if (folders.empty()) folders = {"/usr/local/share", "/usr/share"};
  return folders;
}

}  // namespace t6
