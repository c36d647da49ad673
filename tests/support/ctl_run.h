#pragma once

#include <string>

namespace t6::test {

// What a t6ctl run left: its exit status and everything it wrote.
struct CtlRun {
  int status = -1;
  std::string output;
  std::string errors;
};

}  // namespace t6::test
