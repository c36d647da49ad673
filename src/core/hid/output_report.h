#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace t6 {

inline constexpr std::size_t kMaxReportLength = 128;
using ReportBuffer = std::array<std::uint8_t, kMaxReportLength>;

// Lays one packet into one output report of `outputReportLength` bytes: report id 0, the packet,
// zeros up to the end. Returns the report length, or 0 when the packet does not fit behind the
// report id (it is then not sent at all: a packet is never split over two reports).
std::size_t BuildOutputReport(std::span<const std::uint8_t> packet, std::size_t outputReportLength,
                              ReportBuffer& report);

}  // namespace t6
