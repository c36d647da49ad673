/*
 * Turns scene numbers, effect button places and microphone steps into translated texts for menus
 * and shortcuts. All lookups use one translation context, so the strings marked with
 * QT_TRANSLATE_NOOP are found there.
 */
#include "panel/desktop/quick_action_texts.h"

#include <QCoreApplication>

#include <cstddef>

#include "panel/controls/effect_names.h"

namespace t6::panel {

namespace {

QString Text(const char* source) { return QCoreApplication::translate("t6::panel::QuickActionTexts", source); }

QString PlaceName(int place) {
  // A place outside the effect positions shows as its number, e.g. place 5 reads "5".
  if (place < 1 || place > kEffectPositionCount) return QString::number(place);
  return TranslatedEffectText(kEffectPositions[static_cast<std::size_t>(place - 1)]);
}

}  // namespace

QString SceneActionText(int scene) {
  static const char* const kScenes[] = {QT_TRANSLATE_NOOP("t6::panel::QuickActionTexts", "场景：聊天"),
                                        QT_TRANSLATE_NOOP("t6::panel::QuickActionTexts", "场景：唱歌"),
                                        QT_TRANSLATE_NOOP("t6::panel::QuickActionTexts", "场景：喊麦"),
                                        QT_TRANSLATE_NOOP("t6::panel::QuickActionTexts", "场景：其他")};
  // A scene outside 1-4 shows as its number and never indexes past the table.
  if (scene < 1 || scene > 4) return QString::number(scene);
  return Text(kScenes[scene - 1]);
}

QString EffectActionText(int place) { return Text("播放%1按键的特效").arg(PlaceName(place)); }

QString EffectItemText(int place, int effect) {
  const QString name = EffectName(effect);
  // With no name for the effect, the text is the one without it.
  if (name.isEmpty()) return EffectActionText(place);
  return Text("播放%1按键的特效：%2").arg(PlaceName(place), name);
}

QString MuteItemText() { return Text("麦克风静音"); }

QString MuteActionText() { return Text("麦克风静音/取消静音"); }

// Any step above zero reads as up; zero or less reads as down.
QString MicStepActionText(int step) { return step > 0 ? Text("麦克风音量加一档") : Text("麦克风音量减一档"); }

}  // namespace t6::panel
