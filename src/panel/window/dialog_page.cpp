#include "panel/window/dialog_page.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "panel/controls/overlay_text.h"
#include "panel/controls/round_button.h"
#include "panel/fields/command_switch.h"
#include "panel/fields/device_controls.h"
#include "panel/fields/effect_buttons.h"
#include "panel/fields/field_choice.h"
#include "panel/fields/field_slider.h"
#include "panel/fields/field_switch.h"
#include "panel/fields/preset_choice.h"

namespace t6::panel {

DialogPage::DialogPage(PanelCard& card, TraceSink& trace, const FieldTable& fields, QWidget* parent)
    : QWidget(parent), card_(card), units_(font()), controls_(new DeviceControls(card, trace, fields, this)) {
  BuildSceneGroups();
  BuildVolumeGroups();
  BuildNoiseAndUpgradeGroups();
  BuildPitchAndVoiceGroups();
  BuildGeneralAndEffectGroups();
  BuildStatusLine();
  setFixedSize(units_.X(295), units_.Y(439));
}

template <typename Widget>
Widget* DialogPage::Place(Widget* widget, QRect rect) {
  widget->setGeometry(units_.Rect(rect.x(), rect.y(), rect.width(), rect.height()));
  return widget;
}

// Every caption of the layout is a source text of the page's catalogue; one source text that names
// different things in another language tells which one it is.
void DialogPage::Group(const char* caption, QRect rect, const char* disambiguation) {
  Place(new QGroupBox(tr(caption, disambiguation), this), rect)->lower();
}

QLabel* DialogPage::Caption(const char* text, QRect rect, Qt::Alignment alignment) {
  auto* label = Place(new QLabel(tr(text), this), rect);
  label->setAlignment(alignment);
  return label;
}

void DialogPage::VerticalSlider(std::string_view field, int x, int top, const char* caption) {
  QLabel* value = Caption("0", {x, top, 28, 9}, Qt::AlignCenter);
  FieldSlider* slider = Place(controls_->Slider(field, Qt::Vertical, *value, this), {x + 6, top + 10, 16, 88});
  Caption(caption, {x, top + 100, 28, 9}, Qt::AlignCenter)->setBuddy(slider);
}

void DialogPage::HorizontalSlider(std::string_view field, QLabel& caption, QRect slider, QRect value,
                                  Qt::Alignment valueAlignment) {
  QLabel* label = Caption("0", value, valueAlignment);
  caption.setBuddy(Place(controls_->Slider(field, Qt::Horizontal, *label, this), slider));
}

FieldSwitch* DialogPage::Switch(std::string_view field, QRect rect) { return Place(controls_->Switch(field, this), rect); }

void DialogPage::Command(const char* name, CommandSwitch::Command command, int CardState::*sent, const char* caption,
                         QRect rect) {
  auto* control = Place(new CommandSwitch(card_, command, sent, tr(caption), this), rect);
  control->setObjectName(QString::fromLatin1(name));
  controls_->Add(*control);
}

void DialogPage::PlaceRadios(const QButtonGroup& group, QRect (*where)(int index)) {
  const QList<QAbstractButton*> radios = group.buttons();
  for (int i = 0; i < radios.size(); ++i) Place(radios[i], where(i));
}

void DialogPage::BuildSceneGroups() {
  Group("场景", {7, 4, 130, 31});
  FieldChoice* scenes = controls_->Choice("mode", {tr("聊天"), tr("唱歌"), tr("喊麦"), tr("其他")}, this);
  PlaceRadios(*scenes, [](int i) { return QRect(13 + i * 31, 17, 30, 11); });
  Group("效果选择", {7, 36, 130, 63});
  PresetChoice* presets = controls_->Presets(*scenes, {"chatMode", "singMode", "hanmaiMode", "customMode"}, this);
  PlaceRadios(*presets, [](int i) { return QRect(13 + (i % 3) * 41, 49 + (i / 3) * 16, 40, 11); });
}

void DialogPage::BuildVolumeGroups() {
  Group("音量", {7, 102, 130, 125}, "group");
  Group("混响", {7, 229, 130, 125});
  VerticalSlider("monitorVol", 12, 113, "监听");
  VerticalSlider("rebvol", 12, 240, "音量");
  VerticalSlider("micVol", 43, 113, "话筒");
  VerticalSlider("delay", 43, 240, "延时");
  VerticalSlider("musicVol", 74, 113, "伴奏");
  VerticalSlider("hpfCutoff", 74, 240, "高切");
  VerticalSlider("recordVol", 105, 113, "直播");
  VerticalSlider("lpfCutoff", 105, 240, "低切");
}

void DialogPage::BuildNoiseAndUpgradeGroups() {
  Group("降噪", {7, 355, 281, 30});
  Switch("denoise_switch", {13, 367, 34, 11})->TraceClicks();
  HorizontalSlider("denoise_thr", *Caption("降噪范围：", {50, 367, 40, 11}), {89, 365, 56, 15}, {146, 367, 12, 11},
                   Qt::AlignLeft | Qt::AlignVCenter);
  HorizontalSlider("noise_ctr", *Caption("底噪范围：", {163, 367, 40, 11}), {202, 365, 56, 15}, {259, 367, 12, 11},
                   Qt::AlignLeft | Qt::AlignVCenter);

  Group("在线升级", {7, 387, 280, 35});
  upgrade_ = Place(new QPushButton(tr("无新版本"), this), {13, 399, 76, 16});
  upgrade_->setObjectName(QStringLiteral("upgrade"));
  upgrade_->setAutoDefault(false);
  Caption("进度：", {91, 402, 33, 11}, Qt::AlignRight | Qt::AlignVCenter);
  progress_ = Place(new QProgressBar(this), {125, 400, 155, 14});
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  // Drawn over the bar without a background of its own.
  percent_ = Place(new OverlayText(tr("０％"), this), {125, 400, 155, 14});
  percent_->setObjectName(QStringLiteral("percent"));
  percent_->setAlignment(Qt::AlignCenter);
  percent_->raise();
}

void DialogPage::BuildPitchAndVoiceGroups() {
  Group("音调调节", {140, 4, 148, 47});
  HorizontalSlider("eqTone", *Caption("音调", {150, 15, 30, 10}), {148, 28, 132, 16}, {199, 15, 30, 10}, Qt::AlignCenter);

  Group("电音", {140, 52, 148, 60});
  Switch("effectSwitch", {148, 63, 70, 11});
  // Four keys to a row, in three rows: at six to a row a sharp's caption ran into the next key's
  // circle, the circle not growing with the font as the dialog units do.
  PlaceRadios(*controls_->Choice("effectTone", {}, this), [](int i) { return QRect(148 + (i % 4) * 34, 76 + (i / 4) * 11, 34, 10); });
}

void DialogPage::BuildGeneralAndEffectGroups() {
  Group("综合", {140, 115, 148, 60});
  Switch("dondge_en", {148, 129, 45, 14});
  Switch("promptSwitch", {194, 129, 45, 14});
  Switch("erfan", {240, 129, 45, 14});
  FieldSwitch* guobiao = Switch("guobiao", {148, 151, 45, 14});
  Command("stereoMix", &Card::SetMix, &CardState::stereoMix, "立体混音", {194, 151, 45, 14});
  Command("charging", &Card::SetCharge, &CardState::charging, "充电", {240, 151, 45, 14});
  // The plug standards are known by their names abroad, by 国标/港标 at home: the tip says which is which.
  guobiao->NameValues(tr("国标"), tr("港标"));
  guobiao->setToolTip(tr("耳机插头的接线标准：国标（CTIA），或港标（OMTP）"));

  Group("特效设置", {140, 180, 148, 174});
  // Left, top, right and bottom, about the centres the four had: the bottom one is an ellipse.
  EffectButtons* effects = controls_->Effects(this);
  constexpr QRect kButtonRects[] = {{153, 235, 36, 36}, {196, 197, 36, 36}, {239, 236, 36, 35}, {186, 273, 56, 53}};
  for (int place = 0; place < effects->Count(); ++place) Place(effects->Button(place), kButtonRects[place]);
  HorizontalSlider("texiaoVol", *Caption("音量", {148, 333, 20, 11}), {170, 331, 94, 15}, {266, 333, 16, 11},
                   Qt::AlignLeft | Qt::AlignVCenter);
}

void DialogPage::BuildStatusLine() {
  // It names what the card reports and the program that holds the card: shown as they are.
  status_ = Caption("没有找到Oroval声卡", {7, 426, 190, 10});
  status_->setObjectName(QStringLiteral("status"));
  status_->setTextFormat(Qt::PlainText);
  Caption("电池：", {200, 426, 46, 10}, Qt::AlignRight | Qt::AlignVCenter);
  // The battery text carries its unit ("3.85 V"); a "V" of its own after it would say it twice.
  battery_ = Caption("", {246, 426, 40, 10}, Qt::AlignRight | Qt::AlignVCenter);
  battery_->setObjectName(QStringLiteral("battery"));
}

}  // namespace t6::panel
