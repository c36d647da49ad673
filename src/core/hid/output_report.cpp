/*
 * Builds one output report: report id 0, the packet, then zeros. For example, a 3-byte packet at
 * length 65 gives 1 + 3 + 61 bytes and returns 65.
 */
#include "core/hid/output_report.h"

#include <algorithm>

namespace t6 {

std::size_t BuildOutputReport(std::span<const std::uint8_t> packet, std::size_t outputReportLength,
                              ReportBuffer& report) {
  if (outputReportLength > report.size() || packet.empty() || packet.size() + 1 > outputReportLength) return 0;
  report.fill(0);
  std::copy(packet.begin(), packet.end(), report.begin() + 1);
  return outputReportLength;
}

}  // namespace t6
