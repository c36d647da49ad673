/*
 * Reads a user-named firmware image through ReadUserFile, capped at kMostFirmwareBytes.
 */
#include "sim/service/program/firmware_file.h"

#include "core/base/user_file.h"

namespace t6::service {

std::optional<std::vector<std::uint8_t>> ReadFirmwareFile(const std::string& path, std::string& error) {
  const FileText file = ReadUserFile(path, kMostFirmwareBytes);
  if (file.status == FileStatus::kOk && !file.bytes.empty()) {
    return std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
  }
  // An empty file and one over the cap share the size message; any other failure keeps
  // ReadUserFile's own reason.
  const bool size = file.status == FileStatus::kOk || file.status == FileStatus::kTooLarge;
  error = path + ": " + (size ? std::string("a firmware image is 1 byte to 1 MiB") : file.reason);
  return std::nullopt;
}

}  // namespace t6::service
