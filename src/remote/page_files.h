#pragma once

#include <span>
#include <string_view>

namespace t6::remote {

// A file of the page, built into the program: its route under the token, its type, its bytes.
struct PageFile {
  std::string_view route;
  std::string_view type;
  std::string_view body;
};

std::span<const PageFile> PageFiles();

}  // namespace t6::remote
