#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "ctl/system/network.h"

namespace t6::ctl {

namespace {

const NetworkCalls* loaded = nullptr;

// Only the program's own folders are looked in, never a search path: beside the program, as the
// build leaves it, then where the package installs it relative to the program. None when the
// program's own path is not known: a bare file name would send dlopen down the search path.
std::vector<std::filesystem::path> ModulePlaces() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed || !program.is_absolute()) return {};
  const std::filesystem::path folder = program.parent_path();
  return {folder / kNetworkModuleFile, (folder / T6CTL_MODULE_FROM_PROGRAM / kNetworkModuleFile).lexically_normal()};
}

std::string DlError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

const NetworkCalls* Open(const std::filesystem::path& place, std::string& error) {
  void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    error = "cannot load the network module: " + DlError();
    return nullptr;
  }
  // The module stays loaded for the life of the program, as its calls are kept.
  const auto entry = reinterpret_cast<NetworkCallsEntry>(dlsym(module, kNetworkCallsSymbol));
  if (entry == nullptr) {
    error = place.string() + " is not t6ctl's network module: " + DlError();
    return nullptr;
  }
  const NetworkCalls* calls = entry();
  if (std::string_view(calls->version) != T6_VERSION) {
    error = place.string() + " belongs to t6ctl " + calls->version + ", not to this t6ctl " + T6_VERSION;
    return nullptr;
  }
  return calls;
}

}  // namespace

bool LoadNetwork(std::string& error) {
  if (loaded != nullptr) return true;
  const auto places = ModulePlaces();
  if (places.empty()) {
    error = std::string("the network module ") + kNetworkModuleFile +
            " cannot be looked for: /proc/self/exe does not tell where t6ctl is";
    return false;
  }
  for (const std::filesystem::path& place : places) {
    std::error_code failed;
    if (!std::filesystem::exists(place, failed)) continue;
    const NetworkCalls* calls = Open(place, error);
    if (calls == nullptr) return false;
    if (!calls->httpGlobalInit()) {
      error = "the HTTP library could not be set up";
      return false;
    }
    loaded = calls;
    return true;
  }
  error = std::string("the network module ") + kNetworkModuleFile + " is missing; looked for " + places[0].string() +
          " and " + places[1].string();
  return false;
}

const NetworkCalls& Network() { return *loaded; }

}  // namespace t6::ctl
