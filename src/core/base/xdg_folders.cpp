#include "core/base/xdg_folders.h"

#include <cstdlib>

namespace t6 {

namespace {

std::string Folder(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/" + underHome;
}

}  // namespace

std::string XdgConfigHome() { return Folder("XDG_CONFIG_HOME", ".config"); }
std::string XdgCacheHome() { return Folder("XDG_CACHE_HOME", ".cache"); }
std::string XdgStateHome() { return Folder("XDG_STATE_HOME", ".local/state"); }

}  // namespace t6
