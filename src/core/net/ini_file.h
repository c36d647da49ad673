#pragma once

#include <string>

namespace t6 {

// One value of an INI file, as the panel's settings file keeps it. Section and key names match
// without regard to case; blanks around values are not part of them.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback);

// Sets the value, keeping every other line of the file as it was; creates the file and its
// folder when missing. False when the file cannot be written.
bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);

}  // namespace t6
