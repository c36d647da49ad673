/*
 * Builds the Chinese texts of two yes/no prompts, one for a firmware upgrade and one for a newer
 * panel release; each text ends with its question.
 */
#include "panel/app/prompt_texts.h"

namespace t6::panel {

// The lines run in this order: the description, the current version, the offered version, a
// reminder to keep the device connected, then the question, which has no newline after it.
std::string UpgradePromptText(std::string_view description, std::string_view currentVersion,
                              std::string_view offeredVersion) {
  std::string text = "改善内容：";
  text.append(description).append("\n");
  text.append("当前版本：").append(currentVersion).append("\n");
  text.append("新的版本：").append(offeredVersion).append("\n");
  text.append("更新过程中请保持Ventra连接电脑\n");
  text.append("是否需要更新？");
  return text;
}

// The version and the site host are inserted exactly as given.
std::string PanelReleasePromptText(std::string_view softwareVersion, std::string_view makerSiteHost) {
  std::string text = "    Ventra面板有更新的版本(";
  text.append(softwareVersion);
  text.append(")，请到Oroval官网（").append(makerSiteHost).append("）下载，或找Oroval售后获取。\n");
  text.append("    是否去官网下载？");
  return text;
}

}  // namespace t6::panel
