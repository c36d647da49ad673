/*
 * Sorts a device address into a hidraw search, a /dev/hidrawN node, a unix: socket or a bad
 * address, and parses unix: addresses into a path and optional report lengths. The helpers return
 * an error text and stop at the first error; an empty text means success. ParseUnixAddress puts
 * the whole address in front of the error for the user.
 */
#include "core/hid/device_address.h"

#include <sys/un.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace t6 {
namespace {

constexpr std::string_view kUnixPrefix = "unix:";
constexpr std::string_view kHidrawPrefix = "/dev/hidraw";

// Empty text counts as not digits, so "/dev/hidraw" alone is a bad address.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::size_t> ParseLength(std::string_view text) {
  std::size_t value = 0;
  // More than three digits is refused before from_chars, so the value cannot overflow. "065" still
  // gives 65, but "0065" is refused.
  if (!AllDigits(text) || text.size() > 3) return std::nullopt;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < kMinReportLength || value > kMaxReportLength) return std::nullopt;
  return value;
}

// Applies one "key=N" of the query; returns an error, or empty.
std::string TakeParameter(std::string_view parameter, ReportLengths& lengths, std::array<bool, 2>& seen) {
  const std::size_t equals = parameter.find('=');
  const std::string_view key = parameter.substr(0, equals);
  // Without '=', substr(0, npos) takes the whole parameter as the key, and the npos test below
  // rejects it.
  const int which = key == "in" ? 0 : key == "out" ? 1 : -1;
  if (equals == std::string_view::npos || which < 0) {
    return "unknown parameter \"" + std::string(parameter) + "\" (in=N and out=N are known)";
  }
  // "in=65&in=64" is refused rather than keeping the last value.
  if (seen[which]) return std::string(key) + " is given twice";
  const std::optional<std::size_t> length = ParseLength(parameter.substr(equals + 1));
  if (!length) return std::string(key) + " must be a report length from 2 to 128";
  seen[which] = true;
  (which == 0 ? lengths.input : lengths.output) = *length;
  return {};
}

std::string TakeQuery(std::string_view query, ReportLengths& lengths) {
  std::array<bool, 2> seen{};
  for (;;) {
    const std::size_t amp = query.find('&');
    // An empty piece is an unknown parameter, so "unix:/s?" and a trailing '&' are both refused.
    if (std::string error = TakeParameter(query.substr(0, amp), lengths, seen); !error.empty()) return error;
    if (amp == std::string_view::npos) return {};
    query.remove_prefix(amp + 1);
  }
}

std::string CheckPath(std::string_view path) {
  if (path.empty()) return "no socket path";
  if (path.find('\0') != std::string_view::npos) return "a zero byte in the socket path";
  // sun_path needs room for the closing zero, so on Linux, where it holds 108 bytes, the path may
  // have at most 107.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    return "the socket path is longer than " + std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " bytes";
  }
  return {};
}

}  // namespace

AddressKind KindOf(std::string_view address) {
  if (address.empty()) return AddressKind::kHidrawSearch;
  if (address.starts_with(kUnixPrefix)) return AddressKind::kUnix;
  // "/dev/hidraw3" is a node, while "/dev/hidraw3x" falls through to kBad.
  if (address.starts_with(kHidrawPrefix) && AllDigits(address.substr(kHidrawPrefix.size()))) {
    return AddressKind::kHidrawNode;
  }
  return AddressKind::kBad;
}

std::string BadAddressMessage(std::string_view address) {
  return "Bad device address \"" + std::string(address) + "\": expected /dev/hidrawN or unix:PATH";
}

UnixAddressParse ParseUnixAddress(std::string_view address) {
  // std::min keeps substr in range when the address is shorter than "unix:".
  const std::string_view rest = address.substr(std::min(address.size(), kUnixPrefix.size()));
  const std::size_t question = rest.find('?');
  UnixAddressParse parse;
  parse.address.path = std::string(rest.substr(0, question));
  std::string error = address.starts_with(kUnixPrefix) ? CheckPath(parse.address.path) : "not a unix: address";
  if (error.empty() && question != std::string_view::npos) {
    error = TakeQuery(rest.substr(question + 1), parse.address.lengths);
  }
  parse.ok = error.empty();
  if (!parse.ok) parse.error = "Bad device address \"" + std::string(address) + "\": " + error;
  return parse;
}

}  // namespace t6
