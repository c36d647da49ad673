#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace t6 {

// One IPv4 address of one of the machine's network interfaces.
struct InterfaceAddress {
  std::string name;       // "wlan0", "docker0"
  bool up = false;
  bool loopback = false;
  std::uint32_t ipv4 = 0;  // in host order: 192.168.1.20 is 0xC0A80114
};

// The address a phone on the same network as this computer reaches it at, as "a.b.c.d": a private
// range (192.168/16, then 10/8, then 172.16/12) before any other; never loopback, link-local
// (169.254/16), an interface that is down, or one of the bridges and tunnels that containers,
// virtual machines and VPNs make, which no phone beside the computer is on. Among equals, the
// first as listed. None when no interface qualifies.
std::optional<std::string> ChooseLocalAddress(std::span<const InterfaceAddress> interfaces);

// The machine's IPv4 interface addresses as the kernel lists them; empty when they cannot be read.
std::vector<InterfaceAddress> ReadInterfaceAddresses();

// "a.b.c.d" of an address in host order.
std::string Ipv4Text(std::uint32_t ipv4);

}  // namespace t6
