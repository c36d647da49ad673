#include "core/base/trusted_digests.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace t6 {

namespace {

constexpr const char* kListName = "t6panel/trusted-firmware.sha256";

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A sha256sum line: 64 hexadecimal digits, then blanks (and a '*' for binary mode) and a name.
bool ListHolds(const std::string& path, const std::string& sha256) {
  std::ifstream list(path);
  std::string line;
  while (std::getline(list, line)) {
    const std::string digest = line.substr(0, line.find_first_of(" \t"));
    if (digest.size() == 64 && Lower(digest) == sha256) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> TrustedDigestFiles() {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    config = std::string(home) + "/.config";
  }
  std::vector<std::string> files{std::string("/etc/") + kListName};
  if (!config.empty()) files.push_back(config + "/" + kListName);
  return files;
}

DigestTrust CheckTrustedDigest(const std::string& sha256, const std::vector<std::string>& files) {
  const std::string wanted = Lower(sha256);
  bool anyList = false;
  for (const std::string& file : files) {
    if (!Exists(file)) continue;
    anyList = true;
    if (wanted.size() == 64 && ListHolds(file, wanted)) return DigestTrust::kListed;
  }
  return anyList ? DigestTrust::kUnlisted : DigestTrust::kNoList;
}

std::string UntrustedImageReason(const std::string& sha256, const std::vector<std::string>& files) {
  std::string lists;
  for (const std::string& file : files) {
    if (!Exists(file)) continue;
    lists += (lists.empty() ? "" : ", ") + file;
  }
  return "the image's sha256 " + sha256 + " is not in the trusted firmware list (" + lists + ")";
}

}  // namespace t6
