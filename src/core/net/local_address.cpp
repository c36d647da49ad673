/*
 * ReadInterfaceAddresses lists the machine's IPv4 interface addresses in host order.
 * ChooseLocalAddress ranks each one with Rank and keeps the lowest rank, with the first of equal
 * ranks winning, then formats it with Ipv4Text. Rank drops interfaces that are down or loopback,
 * container and tunnel interfaces, and loopback, link-local and 0/8 addresses.
 */
#include "core/net/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace t6 {

namespace {

// Interfaces that lead into this machine's containers and virtual machines, or through a tunnel:
// a phone on the local network reaches none of their addresses.
constexpr std::array<std::string_view, 15> kInnerInterfacePrefixes = {
    "docker", "br-", "veth", "virbr", "vnet", "lxcbr", "lxdbr", "podman", "cni",
    "vboxnet", "vmnet", "tun", "tap", "wg", "tailscale",
};

bool InRange(std::uint32_t ipv4, std::uint32_t network, int prefixBits) {
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - prefixBits);
  return (ipv4 & mask) == network;
}

bool Inner(std::string_view name) {
  // The match is on the prefix, so "docker0", "wg0" and "tun1" all count as inner.
  return std::ranges::any_of(kInnerInterfacePrefixes, [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// Lower is better; none for an address no phone reaches.
std::optional<int> Rank(const InterfaceAddress& address) {
  if (!address.up || address.loopback || Inner(address.name)) return std::nullopt;
  const std::uint32_t ip = address.ipv4;
  // Addresses in 127/8 are dropped here too, even on an interface that is not flagged as loopback.
  if (InRange(ip, 0x7F000000, 8) || InRange(ip, 0xA9FE0000, 16) || InRange(ip, 0, 8)) return std::nullopt;
  if (InRange(ip, 0xC0A80000, 16)) return 0;
  if (InRange(ip, 0x0A000000, 8)) return 1;
  if (InRange(ip, 0xAC100000, 12)) return 2;
  return 3;
}

}  // namespace

std::optional<std::string> ChooseLocalAddress(std::span<const InterfaceAddress> interfaces) {
  const InterfaceAddress* best = nullptr;
  int bestRank = 0;
  for (const InterfaceAddress& address : interfaces) {
    const std::optional<int> rank = Rank(address);
    // The strict < test keeps the earlier of two equal ranks, and the first address that qualifies
    // is always taken.
    if (!rank || (best != nullptr && *rank >= bestRank)) continue;
    best = &address;
    bestRank = *rank;
  }
  if (best == nullptr) return std::nullopt;
  return Ipv4Text(best->ipv4);
}

std::vector<InterfaceAddress> ReadInterfaceAddresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::vector<InterfaceAddress> addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress address;
    address.name = entry->ifa_name;
    // Up means the interface is both administratively up and running.
    address.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
    address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    // The address is stored in host order, which InRange and Ipv4Text expect.
    address.ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    addresses.push_back(std::move(address));
  }
  ::freeifaddrs(list);
  return addresses;
}

std::string Ipv4Text(std::uint32_t ipv4) {
  return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 0xFF) + "." +
         std::to_string((ipv4 >> 8) & 0xFF) + "." + std::to_string(ipv4 & 0xFF);
}

}  // namespace t6
