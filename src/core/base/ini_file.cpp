/*
 * Reads and sets single values in an INI file while keeping every other line as it was.
 * ReadIniValue and WriteIniValue both read the file through ReadUserFile, bounded by
 * kMaxSettingsFileBytes, split it into lines and ask Find where the key sits in its section, or
 * where a new key belongs. Writing then replaces that line, inserts after the section's last
 * non-blank line, or appends a new section at the end. The whole text is then written back through
 * ReplaceUserFile.
 */
#include "core/base/ini_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "core/base/user_file.h"

namespace t6 {

namespace {

// Strips spaces, tabs and carriage returns at both ends, so lines ending in CRLF read like LF
// ones; an all-blank line becomes empty.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Compares byte by byte through tolower; texts of different lengths never match.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A header is a trimmed line in brackets: "[ Panel ]" gives "Panel", and "[]" gives an empty name.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return Trim(trimmed.substr(1, trimmed.size() - 2));
}

// The text before the line's first '=' must trim to the key; a line without '=' is never a key
// line.
bool IsKeyLine(const std::string& line, const std::string& key) {
  const auto equals = line.find('=');
  return equals != std::string::npos && SameName(Trim(line.substr(0, equals)), key);
}

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream file(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The line index of the key in the section, or where a new key of the section goes.
struct Place {
  bool sectionFound = false;
  bool keyFound = false;
  std::size_t line = 0;
};

// Only the first section with a matching name is searched: the next header ends it, so a
// same-named section further down is never looked at. Inside it, the first matching key wins.
Place Find(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
  Place place;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i])) {
      if (inSection) return place;
      inSection = SameName(*name, section);
      if (inSection) place = {true, false, i + 1};
      continue;
    }
    if (!inSection) continue;
    if (IsKeyLine(lines[i], key)) return {true, true, i};
    // Tracks one past the last non-blank line, so a new key goes before trailing blank lines: with
    // the header at 0, keys at 1 and 2 and a blank at 3, the new key is inserted at 3.
    if (!Trim(lines[i]).empty()) place.line = i + 1;
  }
  return place;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback) {
  const FileText file = ReadUserFile(path, kMaxSettingsFileBytes);
  // A missing, unreadable or oversized file reads as no lines, so the fallback comes back.
  const auto lines = Lines(file.status == FileStatus::kOk ? file.bytes : std::string());
  const Place place = Find(lines, section, key);
  if (!place.keyFound) return fallback;
  const std::string& line = lines[place.line];
  // Everything after the first '=' is the value, so a second '=' stays in it.
  return Trim(line.substr(line.find('=') + 1));
}

bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value, std::string* reason) {
  // What cannot be read is not known, so it is not written over either.
  const FileText file = ReadUserFile(path, kMaxSettingsFileBytes);
  if (file.status != FileStatus::kOk && file.status != FileStatus::kAbsent) {
    if (reason) *reason = file.reason;
    return false;
  }
  // An absent file gives empty bytes, so writing starts from no lines.
  auto lines = Lines(file.bytes);
  const Place place = Find(lines, section, key);
  // The key is written as passed, not in the casing of an existing line, with no blanks around
  // '='.
  const std::string entry = key + "=" + value;
  if (place.keyFound) {
    lines[place.line] = entry;
  } else if (place.sectionFound) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.line), entry);
  } else {
    // No matching section: a new one is appended at the end with the key under it.
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  std::error_code ignored;
  // A failure here is ignored; the folder still missing then makes ReplaceUserFile fail and give
  // the reason.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::string text;
  // Every line, the last one too, ends in a line feed; a '\r' that getline left on a line stays in
  // it.
  for (const auto& line : lines) text += line + '\n';
  std::string problem;
  if (ReplaceUserFile(path, text, problem)) return true;
  if (reason) *reason = problem;
  return false;
}

}  // namespace t6
