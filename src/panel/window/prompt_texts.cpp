/*
 * Builds the UTF-8 texts of two prompts that end in a question, from translated fixed pieces and
 * the values passed in. Each passed value goes through VisibleText, and the description does so
 * line by line so that its line breaks survive. The host name is appended as given.
 */
#include "panel/window/prompt_texts.h"

#include <QCoreApplication>

#include "core/base/visible_text.h"

namespace t6::panel {

namespace {

// Looks the text up in the same context the QT_TRANSLATE_NOOP markers below register it under, so
// that the extracted source and the lookup agree; toStdString yields UTF-8.
std::string Tr(const char* source) {
  return QCoreApplication::translate("t6::panel::PromptTexts", source).toStdString();
}

// The service's description keeps its lines; within them, what would not show as it is is escaped.
std::string VisibleLines(std::string_view text) {
  std::string shown;
  for (std::size_t start = 0;;) {
    // Each piece between newlines is escaped on its own: "a\nb" gives the pieces a and b, joined
    // again by a raw newline, and a text ending in a newline ends with an empty piece.
    const std::size_t end = text.find('\n', start);
    shown += VisibleText(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return shown;
    shown += '\n';
    start = end + 1;
  }
}

}  // namespace

std::string UpgradePromptText(std::string_view description, std::string_view currentVersion,
                              std::string_view offeredVersion) {
  std::string text = Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "改善内容："));
  text.append(VisibleLines(description)).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "当前版本："))).append(VisibleText(currentVersion)).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "新的版本："))).append(VisibleText(offeredVersion)).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "更新过程中请保持Ventra连接电脑"))).append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "是否需要更新？")));
  return text;
}

std::string PanelReleasePromptText(std::string_view softwareVersion, std::string_view makerSiteHost) {
  std::string text = Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "    Ventra面板有更新的版本("));
  text.append(VisibleText(softwareVersion));
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", ")，请到Oroval官网（")))
      .append(makerSiteHost)
      .append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "）下载，或找Oroval售后获取。")))
      .append("\n");
  text.append(Tr(QT_TRANSLATE_NOOP("t6::panel::PromptTexts", "    是否去官网下载？")));
  return text;
}

}  // namespace t6::panel
