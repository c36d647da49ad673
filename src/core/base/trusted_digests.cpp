/*
 * Decides whether an image digest is trusted by reading sha256sum-format lists, first at the
 * system path, then under the user's XDG config folder. Each list is read through ReadUserFile
 * bounded by kMaxTrustedListBytes. A missing list is skipped, and any other failure refuses at
 * once. A digest found in a readable list is trusted; readable lists that lack it refuse it, and
 * with no list at all nothing is decided against the image.
 */
#include "core/base/trusted_digests.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/base/user_file.h"
#include "core/base/xdg_folders.h"

namespace t6 {

namespace {

constexpr const char* kListName = "t6panel/trusted-firmware.sha256";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A sha256sum line: 64 hexadecimal digits, then blanks (and a '*' for binary mode) and a name.
bool ListHolds(const std::string& list, const std::string& sha256) {
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    // The first field, up to a space or tab, is the digest; sha256sum's '*' for binary mode
    // follows the blank and is not part of it.
    const std::string digest = line.substr(0, line.find_first_of(" \t"));
    if (digest.size() == 64 && Lower(digest) == sha256) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> TrustedDigestFiles() {
  const std::string config = XdgConfigHome();
  std::vector<std::string> files{std::string("/etc/") + kListName};
  // With no config folder known, only the system list is consulted.
  if (!config.empty()) files.push_back(config + "/" + kListName);
  return files;
}

TrustVerdict CheckTrustedDigest(const std::string& sha256, const std::vector<std::string>& files) {
  // Both the wanted digest and each listed one are lowered, so either case matches.
  const std::string wanted = Lower(sha256);
  std::string lists;
  bool listed = false;
  for (const std::string& file : files) {
    const FileText list = ReadUserFile(file, kMaxTrustedListBytes);
    if (list.status == FileStatus::kAbsent) continue;
    // An unusable list refuses even when an earlier list already held the digest.
    if (list.status != FileStatus::kOk) {
      return {DigestTrust::kRefused,
              "the trusted firmware list " + file + " cannot be used (" + list.reason + "), so no image is trusted"};
    }
    lists += (lists.empty() ? "" : ", ") + file;
    // A wanted text that is not 64 characters long is never found, yet every list is still checked
    // for usability.
    listed = listed || (wanted.size() == 64 && ListHolds(list.bytes, wanted));
  }
  if (listed) return {DigestTrust::kListed, {}};
  // lists stays empty only when every path was absent.
  if (lists.empty()) return {DigestTrust::kNoList, {}};
  return {DigestTrust::kRefused,
          "the image's sha256 " + sha256 + " is not in the trusted firmware list (" + lists + ")"};
}

}  // namespace t6
