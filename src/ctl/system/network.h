#pragma once

#include <string>
#include <vector>

#include "core/net/firmware_check.h"
#include "core/net/http_client.h"

namespace t6::ctl {

// The version service's client lives in a module of its own, loaded only by the commands that ask
// the service: libcurl and the libraries it brings would otherwise be loaded at every start.
struct NetworkCalls {
  const char* version;  // the t6ctl the module was built with; another one's calls may differ
  bool (*httpGlobalInit)();
  FirmwareCheckResult (*checkFirmwareVersion)(const std::string& hardwareVersion, const std::string& firmwareVersion,
                                              const std::string& serviceUrl, const HttpContext& context,
                                              const std::vector<std::string>& trustedLists);
};

inline constexpr const char* kNetworkModuleFile = "t6ctl-network.so";
// The module's one exported symbol: a function that returns its NetworkCalls.
inline constexpr const char* kNetworkCallsSymbol = "t6ctl_network_calls";
using NetworkCallsEntry = const NetworkCalls* (*)();

// Loads the module from beside the program or from its installed place, and sets up the HTTP
// library; while the program has one thread. False, with a line for the user, when it cannot.
bool LoadNetwork(std::string& error);
// The loaded module's calls; only after LoadNetwork succeeded.
const NetworkCalls& Network();

}  // namespace t6::ctl
