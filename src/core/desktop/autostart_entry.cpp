/*
 * Reads and writes the desktop entry that starts the panel at login, working line by line so a
 * user's own entry keeps every line it does not touch. A new entry comes from the installed or
 * built-in entry with --hidden added to its Exec. Turning on strips Hidden and
 * X-GNOME-Autostart-enabled from the main group; turning off also appends Hidden=true there.
 * Whether autostart is on is judged from the main group's keys: Exec must run t6panel, directly or
 * through env, and neither key may say to skip it.
 */
#include "core/desktop/autostart_entry.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <vector>

#include "core/base/user_file.h"
#include "core/base/xdg_folders.h"

namespace t6 {

const std::string_view kBuiltInDesktopEntry = R"([Desktop Entry]
Type=Application
Name=Ventra Panel
Name[zh_CN]=Ventra面板
GenericName=Sound Card Control Panel
GenericName[zh_CN]=声卡控制面板
Comment=Change the settings of the Oroval Ventra t6 USB sound card and update its firmware
Comment[zh_CN]=调节 Oroval Ventra t6 USB 声卡的设置并更新其固件
Exec=t6panel
TryExec=t6panel
Icon=io.github.oroval_ventra.t6panel
Terminal=false
StartupNotify=true
Categories=AudioVideo;Audio;Mixer;
Keywords=sound card;audio interface;karaoke;microphone;reverb;live stream;firmware;USB;Oroval;Ventra;t6;
Keywords[zh_CN]=声卡;K歌;麦克风;混响;直播;固件;Oroval;Ventra;t6;
)";

namespace {

// Cap on any entry read, whether installed or at the autostart path.
constexpr std::size_t kMostEntryBytes = 64 * 1024;
constexpr std::string_view kMainGroup = "[Desktop Entry]";
constexpr std::string_view kHiddenOption = "--hidden";

std::string EntryFileName() { return std::string(kPanelAppId) + ".desktop"; }

// Each line of `text` with its end of line, the last one also without.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    visit(text.substr(0, length));
    text.remove_prefix(length);
  }
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The keys of the main group, as the last line for each has them.
std::map<std::string, std::string, std::less<>> MainGroupKeys(std::string_view entry) {
  // Key names lose trailing spaces and values lose leading ones. Lines outside [Desktop Entry],
  // comments and lines without = are skipped, and a repeated key keeps its last value.
  std::map<std::string, std::string, std::less<>> keys;
  bool inMain = false;
  ForEachLine(entry, [&](std::string_view line) {
    line = WithoutLineEnd(line);
    if (line.starts_with('[')) {
      inMain = line == kMainGroup;
      return;
    }
    const std::size_t equals = line.find('=');
    if (!inMain || line.starts_with('#') || equals == std::string_view::npos) return;
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    keys[std::string(key)] = std::string(value);
  });
  return keys;
}

// Where the program ends in an Exec value: after its closing quote when quoted, else at the first
// space.
std::size_t ProgramEnd(std::string_view exec) {
  // For "/opt/a b/t6panel" --hidden the program ends after the closing quote, at 18. For t6panel
  // --hidden it ends at 7. A quote that is never closed takes the whole value.
  if (exec.starts_with('"')) {
    for (std::size_t i = 1; i < exec.size(); ++i) {
      if (exec[i] == '"') return i + 1;
      if (exec[i] == '\\') ++i;  // an escaped character, perhaps a quote
    }
    return exec.size();
  }
  const std::size_t space = exec.find(' ');
  return space == std::string_view::npos ? exec.size() : space;
}

std::string_view ProgramName(std::string_view program) {
  // Quotes come off before the directory, so "/usr/bin/t6panel" gives t6panel.
  if (program.starts_with('"') && program.size() >= 2) program = program.substr(1, program.size() - 2);
  const std::size_t slash = program.rfind('/');
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

// The program an Exec value runs, past an `env` that sets variables for it first (as a user's own
// entry may: `env QT_SCALE_FACTOR=2 t6panel --hidden`).
bool RunsPanel(std::string_view exec) {
  // Trace for env QT_SCALE_FACTOR=2 t6panel --hidden: env is skipped as the first word,
  // QT_SCALE_FACTOR=2 is skipped for its =, and t6panel decides. Options such as -i are skipped
  // too. The first word that is neither decides, and an empty Exec runs nothing.
  for (bool first = true;; first = false) {
    while (exec.starts_with(' ')) exec.remove_prefix(1);
    const std::size_t end = ProgramEnd(exec);
    const std::string_view word = exec.substr(0, end);
    if (word.empty()) return false;
    const bool envWord = !first && (word.find('=') != std::string_view::npos || word.starts_with('-'));
    if (!(first && ProgramName(word) == "env") && !envWord) return ProgramName(word) == "t6panel";
    exec.remove_prefix(end);
  }
}

bool HasHiddenOption(std::string_view exec) {
  // Only whole words after the program count, so --hiddenx, or --hidden inside a quoted program
  // path, does not.
  for (std::string_view rest = exec.substr(ProgramEnd(exec)); !rest.empty();) {
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    const std::size_t space = rest.find(' ');
    if (rest.substr(0, space) == kHiddenOption) return true;
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space);
  }
  return false;
}

std::string HiddenExecLine(std::string_view line) {
  const std::size_t equals = line.find('=');
  std::size_t valueStart = equals + 1;
  while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
  const std::string_view exec = WithoutLineEnd(line.substr(valueStart));
  if (HasHiddenOption(exec)) return std::string(line);
  // Inserted right after the program, before its arguments and the line end: Exec=t6panel %u\n
  // becomes Exec=t6panel --hidden %u\n.
  const std::size_t at = valueStart + ProgramEnd(exec);
  return std::string(line.substr(0, at)) + " " + std::string(kHiddenOption) + std::string(line.substr(at));
}

// Allows spaces before =, so "Exec = x" counts, but ExecPath= and Exec[fr]= do not.
bool IsKeyLine(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return false;
  line.remove_prefix(key.size());
  while (line.starts_with(' ')) line.remove_prefix(1);
  return line.starts_with('=');
}

bool IsExecLine(std::string_view line) { return IsKeyLine(line, "Exec"); }

// `entry` with the keys that keep the desktop from starting it at login taken out of its main
// group (`hidden`: and Hidden=true put at the group's end), every other line as it was.
std::string WithStartAtLogin(std::string_view entry, bool hidden) {
  std::string result;
  bool inMain = false;
  // Called at each new group and at the end, so Hidden=true lands as the main group's last line,
  // before the next header. A last line without a newline gets one first.
  const auto closeMain = [&] {
    if (!inMain || !hidden) return;
    if (!result.empty() && result.back() != '\n') result += '\n';
    result += "Hidden=true\n";
  };
  ForEachLine(entry, [&](std::string_view line) {
    if (line.starts_with('[')) {
      closeMain();
      inMain = WithoutLineEnd(line) == kMainGroup;
    }
    // Earlier Hidden lines are dropped even when hidden is true, so the appended one is not
    // doubled.
    const bool skipped = inMain && (IsKeyLine(line, "Hidden") || IsKeyLine(line, "X-GNOME-Autostart-enabled"));
    if (!skipped) result += line;
  });
  closeMain();
  return result;
}

// The entry at `path`, a regular file there, rewritten by `change` whole or not at all.
bool RewriteEntry(const std::string& path, const std::function<std::string(std::string_view)>& change,
                  std::string& reason) {
  const FileText text = ReadUserFile(path, kMostEntryBytes);
  if (text.status != FileStatus::kOk) {
    reason = text.reason;
    return false;
  }
  // The whole rewritten text replaces the file. A failed read leaves the file untouched and passes
  // up the reader's reason.
  return ReplaceOwnFile(path, change(text.bytes), reason);
}

std::string WithPath(const std::string& path, const std::string& reason) { return path + ": " + reason; }

}  // namespace

std::string AutostartPath() {
  const std::string config = XdgConfigHome();
  if (config.empty()) return {};
  return config + "/autostart/" + EntryFileName();
}

std::string PanelDesktopEntry() {
  std::vector<std::string> folders = XdgDataDirs();
  // The user's data folder is searched before the system's, and an empty file is passed over.
  if (const std::string home = XdgDataHome(); !home.empty()) folders.insert(folders.begin(), home);
  for (const std::string& folder : folders) {
    FileText text = ReadUserFile(folder + "/applications/" + EntryFileName(), kMostEntryBytes);
    if (text.status == FileStatus::kOk && !text.bytes.empty()) return std::move(text.bytes);
  }
  return std::string(kBuiltInDesktopEntry);
}

std::string HiddenStartEntry(std::string_view entry) {
  std::string result;
  bool inMain = false;
  ForEachLine(entry, [&](std::string_view line) {
    if (line.starts_with('[')) inMain = WithoutLineEnd(line) == kMainGroup;
    result += inMain && IsExecLine(line) ? HiddenExecLine(line) : std::string(line);
  });
  return result;
}

bool AutostartOn(const std::string& path) {
  std::string reason;
  // Anything LookAtPath does not report as kOk counts as off, as does an unreadable file.
  if (path.empty() || LookAtPath(path, reason) != FileStatus::kOk) return false;
  const FileText text = ReadUserFile(path, kMostEntryBytes);
  if (text.status != FileStatus::kOk) return false;
  const auto keys = MainGroupKeys(text.bytes);
  const auto value = [&keys](std::string_view key) {
    const auto found = keys.find(key);
    return found == keys.end() ? std::string_view() : std::string_view(found->second);
  };
  // An entry with no Exec runs nothing and counts as off. Hidden must not be exactly true, nor
  // X-GNOME-Autostart-enabled exactly false.
  return RunsPanel(value("Exec")) && value("Hidden") != "true" && value("X-GNOME-Autostart-enabled") != "false";
}

bool TurnAutostartOn(const std::string& path, std::string_view entry, std::string& reason) {
  if (path.empty()) {
    reason = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  // This succeeds when the folders already exist.
  std::filesystem::create_directories(folder, error);
  if (error) {
    reason = WithPath(folder.string(), error.message());
    return false;
  }
  // A user's own entry keeps every line of it: only what kept it from starting goes.
  const FileStatus status = LookAtPath(path, reason);
  bool written = false;
  // Any status other than absent or kOk writes nothing. The reason is then LookAtPath's, prefixed
  // with the path below.
  if (status == FileStatus::kAbsent) {
    written = ReplaceOwnFile(path, HiddenStartEntry(entry), reason);
  } else if (status == FileStatus::kOk) {
    // With hidden false only the skip keys go, so an existing Exec stays as the user wrote it,
    // without --hidden added.
    written = RewriteEntry(path, [](std::string_view was) { return WithStartAtLogin(was, false); }, reason);
  }
  if (!written) reason = WithPath(path, reason);
  return written;
}

bool TurnAutostartOff(const std::string& path, std::string& reason) {
  // With no configuration folder no entry can start the panel, so there is nothing to turn off.
  if (path.empty()) return true;
  const FileStatus status = LookAtPath(path, reason);
  if (status == FileStatus::kAbsent) return true;
  if (status == FileStatus::kOk &&
      RewriteEntry(path, [](std::string_view was) { return WithStartAtLogin(was, true); }, reason)) {
    return true;
  }
  reason = WithPath(path, reason);
  return false;
}

}  // namespace t6
