#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace t6 {

// The user's profiles live as NAME.json in one folder, $XDG_CONFIG_HOME/t6panel/profiles, where
// the command line and the panel both find them by NAME.

inline constexpr std::size_t kMaxProfileNameBytes = 128;
inline constexpr std::size_t kMaxProfileBytes = 1024 * 1024;  // no profile comes near it

// The folder; empty when the user has no configuration folder (neither XDG_CONFIG_HOME nor HOME).
std::string ProfileFolder();

// Whether a command line's argument is a profile's NAME rather than a file: "-" is standard
// input or output, and a word with a slash or ending in ".json" is a file's path.
bool NamesAProfile(std::string_view argument);

// A NAME is a file name of the folder that a menu can list: not empty, not hidden (a leading
// dot), without a slash or a C0 control character, at most kMaxProfileNameBytes bytes. Files
// that other programs or hands left there may have such names that are no UTF-8 or hold other
// controls; they are listed and read, and shown escaped. False, with the reason, for any other.
bool CheckExistingProfileName(std::string_view name, std::string& reason);

// A NAME a profile may be saved under, by t6ctl or the window: one that CheckExistingProfileName
// takes, UTF-8 text without a C1 control or a bidirectional control (U+202E and the like), so
// that every menu and terminal shows it as it is. False, with the reason, for any other.
bool CheckProfileName(std::string_view name, std::string& reason);

// The file of profile NAME in `folder`.
std::string ProfilePath(const std::string& folder, std::string_view name);

// The NAMEs of the profiles in `folder`, sorted: each regular file NAME.json (or a symbolic link
// to one) whose NAME CheckExistingProfileName takes. A missing folder holds none; false, with the reason, when
// the folder cannot be read.
bool ListProfiles(const std::string& folder, std::vector<std::string>& names, std::string& error);

// Whether something is at profile NAME's path in `folder`, a file to be replaced by a save.
bool ProfileExists(const std::string& folder, std::string_view name);

// The profile's text from `path`, or from standard input for "-"; bounded by kMaxProfileBytes.
bool ReadProfileSource(const std::string& path, std::string& text, std::string& error);

// Profile NAME's text from `folder`; a missing one is told by name.
bool ReadNamedProfile(const std::string& folder, std::string_view name, std::string& text, std::string& error);

// Writes profile NAME into `folder`, made (0700) with the folders above it when missing, whole
// or not at all.
bool WriteNamedProfile(const std::string& folder, std::string_view name, std::string_view text, std::string& error);

}  // namespace t6
