/*
 * Holds the effect names and button positions as UTF-8 source texts and turns them into translated
 * QStrings, all within one fixed translation context.
 */
#include "panel/controls/effect_names.h"

#include <QCoreApplication>

namespace t6::panel {

// The order is the card's numbering: effect number n is index n - 1.
const std::array<std::string_view, kEffectCount> kEffectNames{
    "么么哒",   "乌鸦飞过", "轻微掌声", "群众笑声", "欢呼掌声", "多人笑声", "鄙视",     "搞笑",     "短笑",
    "要厚道",   "幽默",     "神经热线", "岚客笑声", "急救",     "倒数",     "急促敲门", "欢快",     "心跳",
    "小贤笑声", "尴尬",     "小黄人笑", "男宾出场", "女宾出场", "不错哟",   "弹簧",     "哈利路亚", "Duang",
    "口哨",     "汽车飞速", "汽车漂移", "亲吻",     "贼拉拉爱", "猪八戒",   "婚礼开场", "我喜欢你", "甩葱歌",
};

const std::array<std::string_view, kEffectPositionCount> kEffectPositions{"左边", "上面", "右边", "下面"};

// The names are literals, so each view ends where its zero byte does.
QString TranslatedEffectText(std::string_view source) {
  // translate takes a zero-terminated string, so data() is passed on its own; the fixed context
  // keeps every name in one translation group.
  return QCoreApplication::translate("t6::panel::EffectNames", source.data());
}

// The range is checked before indexing: 36 gives entry 35, while 0 or 37 give an empty string.
QString EffectName(int number) {
  if (number < 1 || number > kEffectCount) return {};
  return TranslatedEffectText(kEffectNames[static_cast<std::size_t>(number - 1)]);
}

}  // namespace t6::panel
