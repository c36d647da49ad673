/*
 * Makes the remote's access token from kernel random bytes and compares a presented token against
 * it.
 */
#include "remote/token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace t6::remote {

std::optional<std::string> MakeToken() {
  std::array<std::uint8_t, 16> bits{};
  std::size_t got = 0;
  // getrandom may fill fewer bytes than asked. The loop goes on from where it stopped, retries on
  // EINTR, and gives up on any other error or on a zero return.
  while (got < bits.size()) {
    const ssize_t r = ::getrandom(bits.data() + got, bits.size() - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    got += static_cast<std::size_t>(r);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bits) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

// Every byte of the token is looked at whatever `given` holds; only its length may show.
bool SameToken(std::string_view given, std::string_view token) {
  // A length mismatch sets a bit before the loop, so a prefix such as "ab" against "abc" still
  // fails.
  unsigned difference = given.size() == token.size() ? 0 : 1;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= other ^ static_cast<unsigned char>(token[i]);
  }
  return difference == 0;
}

}  // namespace t6::remote
