#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <span>
#include <vector>

#include "panel/window/control_ids.h"
#include "panel/window/panel_window.h"
#include "panel/controls/dialog_units.h"
#include "panel/controls/overlay_text.h"
#include "panel/controls/round_button.h"

namespace t6::panel {

namespace {

// Every caption of the layout is a source text of the window's catalogue; one source text that
// names different things in another language tells which one it is.
QString Text(const char* utf8, const char* disambiguation = nullptr) { return PanelWindow::tr(utf8, disambiguation); }
QString IdName(int id) { return QString::number(id); }

template <typename Widget, typename... Args>
Widget* Place(QWidget* parent, const DialogUnits& units, int id, QRect rect, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)..., parent);
  if (id != 0) widget->setObjectName(IdName(id));
  widget->setGeometry(units.Rect(rect.x(), rect.y(), rect.width(), rect.height()));
  return widget;
}

void Group(QWidget* parent, const DialogUnits& units, const char* caption, QRect rect,
           const char* disambiguation = nullptr) {
  auto* box = Place<QGroupBox>(parent, units, 0, rect, Text(caption, disambiguation));
  box->lower();
}

QLabel* Caption(QWidget* parent, const DialogUnits& units, int id, const char* text, QRect rect,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = Place<QLabel>(parent, units, id, rect, Text(text));
  label->setAlignment(alignment);
  return label;
}

QSlider* Slider(QWidget* parent, const DialogUnits& units, int id, Qt::Orientation orientation, int minimum,
                int maximum, QRect rect) {
  auto* slider = Place<QSlider>(parent, units, id, rect, orientation);
  slider->setRange(minimum, maximum);
  slider->setTickPosition(QSlider::NoTicks);
  slider->setPageStep(1);
  // Qt's own way up: the highest value at the top, and the fill rising from the bottom, so that a
  // fuller bar is a louder level; the keys and the wheel follow the picture.
  return slider;
}

QButtonGroup* RadioGroup(QWidget* parent, const DialogUnits& units, std::span<const int> ids,
                         const std::vector<QString>& captions, std::span<const QRect> rects) {
  auto* group = new QButtonGroup(parent);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto* radio = Place<QRadioButton>(parent, units, ids[i], rects[i], captions[i]);
    group->addButton(radio, static_cast<int>(i));
  }
  // Until the card tells its choice, the first one shows.
  group->button(0)->setChecked(true);
  return group;
}

}  // namespace

void PanelWindow::BuildControls() {
  setWindowTitle(Text("Ventra面板-Oroval"));
  QFont font = this->font();
  font.setPointSize(9);
  setFont(font);
  // The controls lie on a page of the dialog's fixed size, which scrolls where the screen is
  // smaller than it.
  content_ = new QWidget(this);
  BuildSceneGroups();
  BuildVolumeGroups();
  BuildNoiseAndUpgradeGroups();
  BuildPitchAndVoiceGroups();
  BuildGeneralAndEffectGroups();
  BuildStatusLine();
  const DialogUnits units(font);
  content_->setFixedSize(units.X(295), units.Y(439));
  scroller_ = new QScrollArea;
  scroller_->setObjectName(QStringLiteral("scroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidget(content_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller_);
  setFixedSize(content_->size());
}

void PanelWindow::BuildSceneGroups() {
  const DialogUnits units(font());
  Group(content_, units, "场景", {7, 4, 130, 31});
  std::vector<QRect> sceneRects;
  for (int i = 0; i < 4; ++i) sceneRects.emplace_back(13 + i * 31, 17, 30, 11);
  sceneGroup_ = RadioGroup(content_, units, kSceneIds, {Text("聊天"), Text("唱歌"), Text("喊麦"), Text("其他")}, sceneRects);

  Group(content_, units, "效果选择", {7, 36, 130, 63});
  std::vector<QRect> presetRects;
  std::vector<QString> presetCaptions;
  for (int i = 0; i < 9; ++i) {
    presetRects.emplace_back(13 + (i % 3) * 41, 49 + (i / 3) * 16, 40, 11);
    presetCaptions.push_back(Text("自定1"));
  }
  presetGroup_ = RadioGroup(content_, units, kPresetIds, presetCaptions, presetRects);
}

void PanelWindow::BuildVolumeGroups() {
  const DialogUnits units(font());
  constexpr const char* kVolumeCaptions[] = {"监听", "话筒", "伴奏", "直播"};
  constexpr const char* kReverbCaptions[] = {"音量", "延时", "高切", "低切"};
  constexpr const char* kReverbNames[] = {"混响音量", "混响延时", "混响高切", "混响低切"};
  constexpr int kReverbMinimum[] = {0, 1, 1, 1};
  constexpr int kReverbMaximum[] = {16, 20, 20, 20};
  constexpr const char* kVolumeFields[] = {"monitorVol", "micVol", "musicVol", "recordVol"};
  constexpr const char* kReverbFields[] = {"rebvol", "delay", "hpfCutoff", "lpfCutoff"};
  Group(content_, units, "音量", {7, 102, 130, 125}, "group");
  Group(content_, units, "混响", {7, 229, 130, 125});
  for (std::size_t i = 0; i < 4; ++i) {
    const int x = 12 + static_cast<int>(i) * 31;
    Caption(content_, units, kVolumeLabelIds[i], "0", {x, 113, 28, 9}, Qt::AlignCenter);
    volumeSliders_[i] = Slider(content_, units, kVolumeIds[i], Qt::Vertical, 0, 9, {x + 6, 123, 16, 88});
    volumeSliders_[i]->setAccessibleName(Text(kVolumeCaptions[i]));
    PlaceField(kVolumeFields[i], kVolumeIds[i], kVolumeLabelIds[i]);
    Caption(content_, units, 0, kVolumeCaptions[i], {x, 213, 28, 9}, Qt::AlignCenter);

    Caption(content_, units, kReverbLabelIds[i], "0", {x, 240, 28, 9}, Qt::AlignCenter);
    reverbSliders_[i] =
        Slider(content_, units, kReverbIds[i], Qt::Vertical, kReverbMinimum[i], kReverbMaximum[i], {x + 6, 250, 16, 88});
    reverbSliders_[i]->setAccessibleName(Text(kReverbNames[i]));
    PlaceField(kReverbFields[i], kReverbIds[i], kReverbLabelIds[i]);
    Caption(content_, units, 0, kReverbCaptions[i], {x, 340, 28, 9}, Qt::AlignCenter);
  }
}

void PanelWindow::BuildNoiseAndUpgradeGroups() {
  const DialogUnits units(font());
  Group(content_, units, "降噪", {7, 355, 281, 30});
  Place<QCheckBox>(content_, units, IDC_DENOISE_SWITCH, {13, 367, 34, 11}, Text("开关"));
  Caption(content_, units, 0, "降噪范围：", {50, 367, 40, 11});
  Slider(content_, units, IDC_DENOISE_RANGE, Qt::Horizontal, 0, 16, {89, 365, 56, 15})->setAccessibleName(Text("降噪范围"));
  Caption(content_, units, IDC_DENOISE_RANGE_LABEL, "0", {146, 367, 12, 11});
  Caption(content_, units, 0, "底噪范围：", {163, 367, 40, 11});
  Slider(content_, units, IDC_NOISE_FLOOR, Qt::Horizontal, 0, 16, {202, 365, 56, 15})->setAccessibleName(Text("底噪范围"));
  Caption(content_, units, IDC_NOISE_FLOOR_LABEL, "0", {259, 367, 12, 11});
  PlaceField("denoise_switch", IDC_DENOISE_SWITCH);
  PlaceField("denoise_thr", IDC_DENOISE_RANGE, IDC_DENOISE_RANGE_LABEL);
  PlaceField("noise_ctr", IDC_NOISE_FLOOR, IDC_NOISE_FLOOR_LABEL);

  Group(content_, units, "在线升级", {7, 387, 280, 35});
  upgradeButton_ = Place<QPushButton>(content_, units, IDC_UPGRADE, {13, 399, 76, 16}, Text("无新版本"));
  upgradeButton_->setAutoDefault(false);
  Caption(content_, units, 0, "进度：", {91, 402, 33, 11}, Qt::AlignRight | Qt::AlignVCenter);
  progress_ = Place<QProgressBar>(content_, units, IDC_PROGRESS, {125, 400, 155, 14});
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  // Drawn over the bar without a background of its own.
  percent_ = Place<OverlayText>(content_, units, IDC_PERCENT, {125, 400, 155, 14}, Text("０％"));
  percent_->setAlignment(Qt::AlignCenter);
  percent_->raise();
}

void PanelWindow::BuildPitchAndVoiceGroups() {
  const DialogUnits units(font());
  Group(content_, units, "音调调节", {140, 4, 148, 47});
  Caption(content_, units, 0, "音调", {150, 15, 30, 10});
  Caption(content_, units, IDC_PITCH_LABEL, "0", {199, 15, 30, 10}, Qt::AlignCenter);
  Slider(content_, units, IDC_PITCH, Qt::Horizontal, 0, 8, {148, 28, 132, 16})->setAccessibleName(Text("音调"));
  PlaceField("eqTone", IDC_PITCH, IDC_PITCH_LABEL);

  Group(content_, units, "电音", {140, 52, 148, 60});
  Place<QCheckBox>(content_, units, IDC_EFFECT_SWITCH, {148, 63, 70, 11}, Text("电音开关"));
  PlaceField("effectSwitch", IDC_EFFECT_SWITCH);
  const std::vector<QString> keyNames = {QStringLiteral("C"),  QStringLiteral("C#"), QStringLiteral("D"),
                                         QStringLiteral("D#"), QStringLiteral("E"),  QStringLiteral("F"),
                                         QStringLiteral("F#"), QStringLiteral("G"),  QStringLiteral("G#"),
                                         QStringLiteral("A"),  QStringLiteral("A#"), QStringLiteral("B")};
  // Four keys to a row, in three rows: at six to a row a sharp's caption ran into the next key's
  // circle, the circle not growing with the font as the dialog units do.
  std::vector<QRect> keyRects;
  for (int i = 0; i < 12; ++i) keyRects.emplace_back(148 + (i % 4) * 34, 76 + (i / 4) * 11, 34, 10);
  keyGroup_ = RadioGroup(content_, units, kKeyIds, keyNames, keyRects);
}

void PanelWindow::BuildGeneralAndEffectGroups() {
  const DialogUnits units(font());
  Group(content_, units, "综合", {140, 115, 148, 60});
  constexpr int kIds[] = {IDC_DUCKING, IDC_PROMPT_TONE, IDC_IN_EAR, IDC_GUOBIAO, IDC_STEREO_MIX, IDC_CHARGING};
  constexpr const char* kCaptions[] = {"闪避", "提示音", "耳返", "国标", "立体混音", "充电"};
  // Stereo mix and charging are commands, not fields the card reports.
  constexpr const char* kFields[] = {"dondge_en", "promptSwitch", "erfan", "guobiao", nullptr, nullptr};
  for (int i = 0; i < 6; ++i) {
    Place<QCheckBox>(content_, units, kIds[i], {148 + (i % 3) * 46, 129 + (i / 3) * 22, 45, 14}, Text(kCaptions[i]));
    if (kFields[i] != nullptr) PlaceField(kFields[i], kIds[i]);
  }

  // The plug standards are known by their names abroad, by 国标/港标 at home: the tip says which is which.
  ControlAs<QCheckBox>(IDC_GUOBIAO)->setToolTip(Text("耳机插头的接线标准：国标（CTIA），或港标（OMTP）"));

  Group(content_, units, "特效设置", {140, 180, 148, 174});
  // Left, top, right and bottom, about the centres the four had: the bottom one is an ellipse.
  constexpr int kButtonRects[4][4] = {{153, 235, 36, 36}, {196, 197, 36, 36}, {239, 236, 36, 35}, {186, 273, 56, 53}};
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& r = kButtonRects[k];
    effectButtons_[k] = Place<RoundButton>(content_, units, kEffectButtonIds[k], {r[0], r[1], r[2], r[3]});
  }
  Caption(content_, units, 0, "音量", {148, 333, 20, 11});
  Slider(content_, units, IDC_EFFECT_VOLUME, Qt::Horizontal, 0, 9, {170, 331, 94, 15})->setAccessibleName(Text("特效音量"));
  Caption(content_, units, IDC_EFFECT_VOLUME_LABEL, "0", {266, 333, 16, 11});
  PlaceField("texiaoVol", IDC_EFFECT_VOLUME, IDC_EFFECT_VOLUME_LABEL);
}

void PanelWindow::BuildStatusLine() {
  const DialogUnits units(font());
  // It names what the card reports and the program that holds the card: shown as they are.
  Caption(content_, units, IDC_STATUS, "没有找到Oroval声卡", {7, 426, 190, 10})->setTextFormat(Qt::PlainText);
  Caption(content_, units, 0, "电池：", {200, 426, 46, 10}, Qt::AlignRight | Qt::AlignVCenter);
  // The battery text carries its unit ("3.85 V"); a "V" of its own after it would say it twice.
  Caption(content_, units, IDC_BATTERY, "", {246, 426, 40, 10}, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace t6::panel
