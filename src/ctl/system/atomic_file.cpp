/*
 * Writes a whole text to a named file through ReplaceUserFile, or to standard output for "-", and
 * reports any failure as one line in `error`.
 */
#include "ctl/system/atomic_file.h"

#include <cstdio>

#include "core/base/user_file.h"

namespace t6::ctl {

bool ReplaceFile(const std::string& path, const std::string& contents, std::string& error) {
  if (path == "-") {
    const bool written = std::fwrite(contents.data(), 1, contents.size(), stdout) == contents.size();
    // The flush has to succeed as well, so a write error still held in stdout's buffer is reported
    // here.
    if (std::fflush(stdout) == 0 && written) return true;
    error = "cannot write standard output";
    return false;
  }
  std::string reason;
  if (ReplaceUserFile(path, contents, reason)) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

}  // namespace t6::ctl
