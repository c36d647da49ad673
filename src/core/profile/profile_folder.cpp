/*
 * Keeps profiles as NAME.json files in one per-user folder under the XDG configuration folder, and
 * checks names at two strictnesses: a lenient one for names already on disk and a stricter one for
 * names a save may create. Listing and reading use the lenient check, so files left by other
 * programs still show. Reads go through ReadProfileSource, which bounds the size and takes
 * standard input for "-". A save must first make the folder chain, then confirm only the user can
 * write the folder, and only then replace the file.
 */
#include "core/profile/profile_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "core/base/user_file.h"
#include "core/base/visible_text.h"
#include "core/base/xdg_folders.h"

namespace t6 {

namespace {

// The one suffix that NamesAProfile, ProfilePath and ProfileNameOf share: it marks a file
// argument, and it is stripped from a file's name to get its NAME.
constexpr std::string_view kExtension = ".json";

bool HasControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Only C0 controls (below 0x20) and DEL count here; every byte from 0x80 up, UTF-8 and C1
    // alike, passes.
    return byte < 0x20 || byte == 0x7f;
  });
}

std::string SystemMessage(int error) { return std::generic_category().message(error); }

// Each folder on the way from the configuration folder down, made 0700 when missing; one that is
// there stays as it is, with its mode, as other programs' files may share it.
bool MakeFolders(const std::string& folder, std::string& error) {
  // The search starts at index 1 so a leading slash yields no empty first part. Each pass makes
  // the prefix up to the next slash, and the npos pass makes the whole path:
  // "/home/u/.config/t6panel/profiles" tries /home, /home/u, and so on down to the full path.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + part + ": " + SystemMessage(errno);
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

bool IsRegularFile(int folder, const char* name) {
  struct stat status {};
  // Flags 0 follow symbolic links, so a link to a regular file counts. The name is looked up
  // relative to the open listing's descriptor.
  return ::fstatat(folder, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// A file's NAME when the file is NAME.json with a good NAME; empty otherwise.
std::string_view ProfileNameOf(std::string_view file) {
  if (!file.ends_with(kExtension)) return {};
  const std::string_view name = file.substr(0, file.size() - kExtension.size());
  std::string reason;
  // Uses the lenient check and drops its reason. A bare ".json" strips to an empty name and so
  // yields empty.
  return CheckExistingProfileName(name, reason) ? name : std::string_view{};
}

}  // namespace

std::string ProfileFolder() {
  const std::string config = XdgConfigHome();
  // Callers must treat the empty result as "no folder"; appending to it would make a path relative
  // to the working directory.
  return config.empty() ? std::string() : config + "/t6panel/profiles";
}

bool NamesAProfile(std::string_view argument) {
  // "work" names a profile, while "-", "./work" and "work.json" are taken as files.
  return argument != "-" && argument.find('/') == std::string_view::npos && !argument.ends_with(kExtension);
}

bool CheckExistingProfileName(std::string_view name, std::string& reason) {
  // The first failing rule sets the reason, so ".a/b" is refused for its dot, not its slash.
  if (name.empty()) {
    reason = "a profile's name may not be empty";
  } else if (name.front() == '.') {
    reason = "a profile's name may not start with a dot";
  } else if (name.find('/') != std::string_view::npos) {
    reason = "a profile's name may not hold a slash";
  } else if (HasControlCharacter(name)) {
    reason = "a profile's name may not hold control characters";
  } else if (name.size() > kMaxProfileNameBytes) {
    reason = "a profile's name may be at most " + std::to_string(kMaxProfileNameBytes) + " bytes long";
  } else {
    return true;
  }
  return false;
}

bool CheckProfileName(std::string_view name, std::string& reason) {
  if (!CheckExistingProfileName(name, reason)) return false;
  // Runs only past the lenient rules and in this order, so a name that is not UTF-8 reports that
  // rather than a control.
  if (!IsUtf8(name)) {
    reason = "a profile's name must be UTF-8 text";
  } else if (HasBidiControl(name)) {
    reason = "a profile's name may not hold bidirectional controls (such as U+202E), which show it in another order";
  } else if (VisibleText(name) != name) {  // past the two above, only a C1 control shows otherwise
    reason = "a profile's name may not hold control characters";
  } else {
    return true;
  }
  return false;
}

std::string ProfilePath(const std::string& folder, std::string_view name) {
  return folder + "/" + std::string(name) + std::string(kExtension);
}

bool ListProfiles(const std::string& folder, std::vector<std::string>& names, std::string& error) {
  names.clear();
  // closedir is the deleter, so the listing is closed on every return.
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) {
    // A folder that was never made lists no profiles rather than failing.
    if (errno == ENOENT) return true;
    error = "cannot read " + folder + ": " + SystemMessage(errno);
    return false;
  }
  // "." and ".." and hidden files are refused by ProfileNameOf, along with files that do not end
  // in .json.
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = ProfileNameOf(entry->d_name);
    if (!name.empty() && IsRegularFile(::dirfd(listing.get()), entry->d_name)) names.emplace_back(name);
  }
  // readdir's order is unspecified, so the names are sorted to come out the same every time.
  std::sort(names.begin(), names.end());
  return true;
}

bool ProfileExists(const std::string& folder, std::string_view name) {
  struct stat status {};
  // lstat does not follow links, so even a dangling link at the name counts as present.
  return ::lstat(ProfilePath(folder, name).c_str(), &status) == 0;
}

bool ReadProfileSource(const std::string& path, std::string& text, std::string& error) {
  const bool standardInput = path == "-";
  // A source over kMaxProfileBytes comes back as kTooLarge and is refused whole, not cut short.
  FileText read = standardInput ? ReadBounded(STDIN_FILENO, kMaxProfileBytes) : ReadUserFile(path, kMaxProfileBytes);
  const std::string shownPath = standardInput ? "standard input" : path;
  if (read.status == FileStatus::kTooLarge) {
    error = shownPath + " is larger than " + std::to_string(kMaxProfileBytes) + " bytes; no profile is";
    return false;
  }
  if (read.status != FileStatus::kOk) {
    error = "cannot read " + shownPath + ": " + read.reason;
    return false;
  }
  // `text` is changed only on success.
  text = std::move(read.bytes);
  return true;
}

bool ReadNamedProfile(const std::string& folder, std::string_view name, std::string& text, std::string& error) {
  if (ReadProfileSource(ProfilePath(folder, name), text, error)) return true;
  // The read's own reason stays unless nothing at all is at the path; only then is it reported as
  // a missing profile.
  if (!ProfileExists(folder, name)) error = "there is no profile '" + std::string(name) + "' in " + folder;
  return false;
}

// Another user who can write into the folder could place a link at the profile's name and have a
// save (perhaps as root) replace what it leads to: the folder must be the user's alone, and a link
// at the name is never followed.
bool WriteNamedProfile(const std::string& folder, std::string_view name, std::string_view text, std::string& error) {
  // The folders are made first because the ownership check needs the folder to exist, and that
  // check comes before any file is written into it.
  if (!MakeFolders(folder, error)) return false;
  std::string reason;
  if (!FolderOnlyUserWrites(folder, reason)) {
    error = "cannot write into " + folder + ": " + reason;
    return false;
  }
  const std::string path = ProfilePath(folder, name);
  if (ReplaceOwnFile(path, text, reason)) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

}  // namespace t6
