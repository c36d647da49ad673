#pragma once

#include <cstddef>
#include <string>

namespace t6 {

// The settings file holds a line or two; one larger than this is not read (its values are the
// fallbacks) and not written over.
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

// One value of an INI file, as the panel's settings file keeps it. Section and key names match
// without regard to case; blanks around values are not part of them. Anything but a regular file
// of at most kMaxSettingsFileBytes (a FIFO, a device node, a directory) reads as no file.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback);

// Sets the value, keeping every other line of the file as it was; creates the file and its
// folder when missing. False, with `reason` when given, when the file cannot be written, or when
// what is there is not a file that could be read whole: that is left as it is.
bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value, std::string* reason = nullptr);

}  // namespace t6
