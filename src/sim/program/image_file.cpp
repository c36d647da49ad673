#include "sim/program/image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/base/unique_fd.h"

namespace t6::cardsim {

std::string WriteImageFile(const std::string& path, std::span<const std::uint8_t> image) {
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  while (fd.Valid() && !image.empty()) {
    const ssize_t written = ::write(fd.Get(), image.data(), image.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) break;
    image = image.subspan(static_cast<std::size_t>(written));
  }
  if (fd.Valid() && image.empty()) return {};
  return "cannot save the written image to " + path + ": " + std::generic_category().message(errno);
}

}  // namespace t6::cardsim
