/*
 * Passes the image bytes, viewed as characters, to ReplaceUserFile and turns its failure reason
 * into one log line that names the path.
 */
#include "sim/program/image_file.h"

#include <string_view>

#include "core/base/user_file.h"

namespace t6::cardsim {

std::string WriteImageFile(const std::string& path, std::span<const std::uint8_t> image) {
  std::string reason;
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (ReplaceUserFile(path, bytes, reason)) return {};
  return "cannot save the written image to " + path + ": " + reason;
}

}  // namespace t6::cardsim
