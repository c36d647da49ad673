// libFuzzer target for the settings file the window reads when it starts, VentraPanel.ini: it
// lies in the user's config folder, where other programs and hand edits leave what they like,
// and whatever it holds the window must read its date and store a new one without losing the
// rest of the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ini_file.h"

namespace {

// The section and key the window keeps its last check date under.
constexpr const char* kSection = "Setting";
constexpr const char* kKey = "last_date";
constexpr const char* kToday = "2024-5-17";

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// A folder in memory when there is one: on a disk, storing the date (a file renamed over the old
// one) waits for the data to reach the disk, which makes the target thirty times slower.
std::filesystem::path ScratchParent() {
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// One folder per fuzzing process, so that parallel jobs never share a file; removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (ScratchParent() / "t6-fuzz-settings-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder", pattern);
    folder_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string File() const { return (folder_ / "VentraPanel.ini").string(); }

 private:
  std::filesystem::path folder_;
};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file.flush()) Fail("cannot write the scratch file", path);
}

// What the reader hands out is one line's value, without the blanks around it.
void CheckValue(const std::string& value, std::size_t fileSize) {
  if (value == "null") return;
  if (value.size() > fileSize) Fail("a value longer than the file", value);
  if (value.find('\n') != std::string::npos) Fail("a value across lines", value);
  constexpr std::string_view kBlanks = " \t\r";
  if (!value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                         kBlanks.find(value.back()) != std::string_view::npos)) {
    Fail("a value with blanks around it", value);
  }
}

// Storing the date changes the date's line or adds it, with its section when that is missing;
// every other line stays as it was, in its order.
void CheckKeptLines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (prefix + suffix < before.size() && prefix + suffix < after.size() &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  if (before.size() - prefix - suffix > 1) Fail("a line other than the date's was changed", before[prefix]);
  const std::string section = std::string("[") + kSection + "]";
  const std::string entry = std::string(kKey) + "=" + kToday;
  for (std::size_t i = prefix; i + suffix < after.size(); ++i) {
    if (after[i] != entry && after[i] != section) Fail("a line that was not stored", after[i]);
  }
  if (after.size() - prefix - suffix > 2) Fail("more lines than the date and its section", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  const std::string path = scratch.File();
  WriteFile(path, data, size);

  const std::string value = t6::ReadIniValue(path, kSection, kKey, "null");
  CheckValue(value, size);
  if (t6::ReadIniValue(path, "SETTING", "Last_Date", "null") != value) Fail("names matched with case", value);

  const std::vector<std::string> before = Lines(path);
  if (!t6::WriteIniValue(path, kSection, kKey, kToday)) Fail("the date was not stored", path);
  if (t6::ReadIniValue(path, kSection, kKey, "null") != kToday) Fail("the stored date reads back otherwise", value);
  CheckKeptLines(before, Lines(path));
  return 0;
}
