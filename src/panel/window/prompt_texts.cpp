#include "panel/window/prompt_texts.h"

#include <QCoreApplication>

namespace t6::panel {

namespace {

std::string Tr(const char* source) {
  return QCoreApplication::translate("t6::panel::PromptTexts", source).toStdString();
}

}  // namespace

std::string UpgradePromptText(std::string_view description, std::string_view currentVersion,
                              std::string_view offeredVersion) {
  std::string text = Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "改善内容："));
  text.append(description).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "当前版本："))).append(currentVersion).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "新的版本："))).append(offeredVersion).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "更新过程中请保持Ventra连接电脑"))).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "是否需要更新？")));
  return text;
}

std::string PanelReleasePromptText(std::string_view softwareVersion, std::string_view makerSiteHost) {
  std::string text = Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "    Ventra面板有更新的版本("));
  text.append(softwareVersion);
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", ")，请到Oroval官网（")))
      .append(makerSiteHost)
      .append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "）下载，或找Oroval售后获取。")))
      .append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "    是否去官网下载？")));
  return text;
}

}  // namespace t6::panel
