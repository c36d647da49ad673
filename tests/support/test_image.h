#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace t6::test {

// A firmware image of `length` bytes for the tests. No byte repeats within 256 of them and no
// stretch of 256 repeats, so that a block written at another offset or left out shows.
inline std::vector<std::uint8_t> Image(std::size_t length) {
  std::vector<std::uint8_t> image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 8));
  return image;
}

// The image written to the file at `path`, for a program that reads it from there; gives `path`.
inline std::string ImageFile(const std::string& path, std::size_t length) {
  const std::vector<std::uint8_t> image = Image(length);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  return path;
}

}  // namespace t6::test
