#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/net/local_address.h"

namespace t6 {
namespace {

// Builds an interface that is up and not flagged loopback; the braced fields run name, up,
// loopback, then the address.
InterfaceAddress Up(const char* name, std::uint32_t ipv4) { return {name, true, false, ipv4}; }

// Addresses are 32-bit values with the first octet in the top byte, so 0x7F000001 reads as
// 127.0.0.1.
constexpr std::uint32_t kLoopback = 0x7F000001;       // 127.0.0.1
constexpr std::uint32_t kHome = 0xC0A80114;           // 192.168.1.20
constexpr std::uint32_t kOffice = 0x0A000205;         // 10.0.2.5
constexpr std::uint32_t kCampus = 0xAC1F0A02;         // 172.31.10.2
constexpr std::uint32_t kDocker = 0xAC110001;         // 172.17.0.1
constexpr std::uint32_t kLinkLocal = 0xA9FE0A0B;      // 169.254.10.11
constexpr std::uint32_t kPublic = 0x5DB8D822;         // 93.184.216.34
constexpr std::uint32_t kPastCampus = 0xAC200001;     // 172.32.0.1: just past 172.16/12

// One case: its name labels failures, and an empty chosen means no interface qualifies.
struct Machine {
  const char* name;
  std::vector<InterfaceAddress> interfaces;
  std::optional<std::string> chosen;
};

TEST(LocalAddress, APhoneBesideTheComputerReachesTheChosenAddress) {
  const Machine machines[] = {
      {"laptop on Wi-Fi", {{"lo", true, true, kLoopback}, Up("wlan0", kHome)}, "192.168.1.20"},
      {"home network before the office's", {Up("enp3s0", kOffice), Up("wlan0", kHome)}, "192.168.1.20"},
      {"10/8 before 172.16/12", {Up("eth1", kCampus), Up("eth0", kOffice)}, "10.0.2.5"},
      {"172.16/12 before a public address", {Up("eth0", kPublic), Up("eth1", kCampus)}, "172.31.10.2"},
      {"a public address when nothing else", {Up("eth0", kPublic)}, "93.184.216.34"},
      {"172.32 is no private range", {Up("eth0", kPastCampus), Up("eth1", kCampus)}, "172.31.10.2"},
      {"first of equals", {Up("eth0", 0xC0A80002), Up("wlan0", 0xC0A80003)}, "192.168.0.2"},
      {"the docker bridge is skipped", {Up("docker0", 0xC0A80101), Up("eth0", kOffice)}, "10.0.2.5"},
      {"virtual machines' and VPNs' interfaces are skipped",
       {Up("virbr0", 0xC0A87A01), Up("br-1a2b", 0xC0A80201), Up("tun0", 0x0A080001), Up("wg0", 0x0A090001),
        Up("wlp2s0", kCampus)},
       "172.31.10.2"},
      {"a down interface is skipped", {{"wlan0", false, false, kHome}, Up("eth0", kOffice)}, "10.0.2.5"},
      {"link-local is skipped", {Up("eth0", kLinkLocal), Up("wlan0", kOffice)}, "10.0.2.5"},
      {"only loopback", {{"lo", true, true, kLoopback}}, std::nullopt},
      {"loopback address on an interface not flagged as such", {Up("dummy0", 0x7F000002)}, std::nullopt},
      {"only link-local and a bridge", {Up("eth0", kLinkLocal), Up("docker0", kDocker)}, std::nullopt},
      {"no interfaces", {}, std::nullopt},
  };
  // Each machine's name is streamed into the failure message so a mismatch says which case broke.
  for (const Machine& machine : machines) {
    EXPECT_EQ(ChooseLocalAddress(machine.interfaces), machine.chosen) << machine.name;
  }
}

// The wrapper reads what the kernel has: at least loopback, which is never chosen.
TEST(LocalAddress, TheMachinesInterfacesAreReadWithLoopbackAmongThem) {
  const std::vector<InterfaceAddress> interfaces = ReadInterfaceAddresses();
  bool sawLoopback = false;
  for (const InterfaceAddress& address : interfaces) sawLoopback |= address.loopback && address.ipv4 == kLoopback;
  EXPECT_TRUE(sawLoopback);
  const std::optional<std::string> chosen = ChooseLocalAddress(interfaces);
  // A host with nothing but loopback gets nullopt, so the prefix check runs only when something
  // was picked.
  if (chosen) {
    EXPECT_FALSE(chosen->starts_with("127."));
  }
}

}  // namespace
}  // namespace t6
