/*
 * Bridges saved profile text and the profiles' folder to the commands. ParseProfile turns the
 * shared profile parser's entries into apply's assignments, ProfileFolderOrError gives the folder
 * or a message saying why there is none, and PrintProfiles lists the names found there as plain
 * lines or as one JSON array.
 */
#include "ctl/commands/profile.h"

#include <cstdio>

#include "core/base/json_text.h"
#include "core/profile/profile_folder.h"
#include "core/profile/profile_text.h"
#include "ctl/commands/options.h"
#include "ctl/text/terminal_text.h"

namespace t6::ctl {

std::optional<std::vector<Assignment>> ParseProfile(std::string_view text, std::string& error) {
  const auto entries = t6::ParseProfile(DefaultTable(), text, error);
  if (!entries) return std::nullopt;
  std::vector<Assignment> assignments;
  for (const ProfileEntry& entry : *entries) {
    // Each entry's value is cast to one byte, and the name the profile used is kept in typed
    // beside the resolved field.
    Assignment assignment{NamedField{entry.field, false}, static_cast<std::uint8_t>(entry.value)};
    assignment.typed = entry.name;
    assignments.push_back(std::move(assignment));
  }
  return assignments;
}

bool ProfileFolderOrError(std::string& folder, std::string& error) {
  folder = ProfileFolder();
  if (!folder.empty()) return true;
  error = "no folder for profiles: neither XDG_CONFIG_HOME nor HOME is set";
  return false;
}

int PrintProfiles(bool json) {
  // Without a configuration folder there is no profile to list, as with an empty one.
  const std::string folder = ProfileFolder();
  std::vector<std::string> names;
  std::string error;
  // A failed listing exits with the usage status, while an empty folder skips listing and prints
  // nothing, or [] in JSON.
  if (!folder.empty() && !ListProfiles(folder, names, error)) {
    std::fprintf(stderr, "t6ctl profiles: %s\n", TerminalText(error).c_str());
    return kExitUsage;
  }
  if (json) {
    Json::Value list(Json::arrayValue);
    for (const std::string& name : names) list.append(name);
    std::fputs(JsonText(list).c_str(), stdout);
    return kExitDone;
  }
  for (const std::string& name : names) std::printf("%s\n", TerminalText(name).c_str());
  return kExitDone;
}

}  // namespace t6::ctl
