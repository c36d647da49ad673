#pragma once

#include <string>

namespace t6::ctl {

// Replaces `path` with `contents` whole or not at all: a reader or a crash sees the old file or
// the new one, never a part. The file keeps the mode of the one it replaces, else gets the mode
// any new file would (0666 less the umask).
bool ReplaceFile(const std::string& path, const std::string& contents, std::string& error);

}  // namespace t6::ctl
