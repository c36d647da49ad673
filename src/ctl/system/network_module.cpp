// The shared object t6ctl loads for check-update and update; it exports nothing but its entry.
#include "ctl/system/network.h"

namespace {

const t6::ctl::NetworkCalls kCalls{
    T6_VERSION,
    &t6::HttpGlobalInit,
    &t6::CheckFirmwareVersion,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const t6::ctl::NetworkCalls* t6ctl_network_calls() {
  return &kCalls;
}
