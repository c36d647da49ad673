#include "sim/service/program/firmware_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/base/unique_fd.h"

namespace t6::service {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Up to the end of the file, or to one chunk past the limit; false on an error, with errno.
bool ReadUpToLimit(int fd, std::vector<std::uint8_t>& image) {
  for (;;) {
    const std::size_t old = image.size();
    image.resize(old + kChunk);
    const ssize_t got = ::read(fd, image.data() + old, kChunk);
    image.resize(old + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || image.size() > kMostFirmwareBytes) return got >= 0;
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFirmwareFile(const std::string& path, std::string& error) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<std::uint8_t> image;
  if (!fd.Valid() || !ReadUpToLimit(fd.Get(), image)) {
    error = path + ": " + std::generic_category().message(errno);
    return std::nullopt;
  }
  if (image.empty() || image.size() > kMostFirmwareBytes) {
    error = path + ": a firmware image is 1 byte to 1 MiB";
    return std::nullopt;
  }
  return image;
}

}  // namespace t6::service
