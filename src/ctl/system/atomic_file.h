#pragma once

#include <string>

namespace t6::ctl {

// Replaces `path` with `contents` whole or not at all: a reader or a crash sees the old file or
// the new one, never a part. The file keeps the mode of the one it replaces, else gets the mode
// any new file would (0666 less the umask). Only a regular file (or a symbolic link to one, whose
// target is replaced) or nothing is replaced: a device node, a FIFO or a directory at `path` is
// refused and left as it is. "-" is standard output.
bool ReplaceFile(const std::string& path, const std::string& contents, std::string& error);

}  // namespace t6::ctl
