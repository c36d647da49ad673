/*
 * Holds the EA command and reply opcodes, the serial length limit and two status values. ReplyTo
 * sets the high bit, so ReplyTo(kGetCpSerial) is 0x8A and ReplyTo(kUpdateOver) is 0x93. The report
 * bytes 0x81 and 0x82 equal ReplyTo(kSetPara) and ReplyTo(kGetPara).
 */
#pragma once

#include <cstdint>

namespace t6 {

// Command opcodes of the EA session; a reply carries its command's opcode with the high bit set.
namespace opcode {
inline constexpr std::uint8_t kSetPara = 0x01;
inline constexpr std::uint8_t kGetPara = 0x02;
inline constexpr std::uint8_t kSetAdvanced = 0x04;
inline constexpr std::uint8_t kSetTexiao = 0x05;
inline constexpr std::uint8_t kTryListen = 0x07;
inline constexpr std::uint8_t kGetCpSerial = 0x0A;
inline constexpr std::uint8_t kUpdateStart = 0x10;
inline constexpr std::uint8_t kUpdateErase = 0x11;
inline constexpr std::uint8_t kUpdateBlock = 0x12;
inline constexpr std::uint8_t kUpdateOver = 0x13;
inline constexpr std::uint8_t kSetMix = 0x1A;
inline constexpr std::uint8_t kSetCharge = 0x1B;

inline constexpr std::uint8_t kBatteryReport = 0x81;
inline constexpr std::uint8_t kReverbReply = 0x82;
inline constexpr std::uint8_t kParametersReply = 0x83;

constexpr std::uint8_t ReplyTo(std::uint8_t command) { return static_cast<std::uint8_t>(command | 0x80); }
}  // namespace opcode

// The card serial is taken from at most this many bytes after the reply's opcode and cut at the
// first zero byte.
inline constexpr std::size_t kCpSerialMaxLength = 30;
inline constexpr std::uint8_t kStatusOk = 1;
inline constexpr std::uint8_t kStatusSendAgain = 2;

}  // namespace t6
