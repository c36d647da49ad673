#pragma once

#include <QRect>
#include <QWidget>

#include <string_view>

#include "core/base/trace_sink.h"
#include "panel/controls/dialog_units.h"
#include "panel/fields/command_switch.h"
#include "panel/card/panel_card.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;

namespace t6::panel {

class DeviceControls;
class FieldSwitch;

// The window's page: every group, caption and control where the dialog has it, in dialog units of
// the window's font. The controls of the card's fields are placed by field name and bound to the
// card; the others are the window's to drive.
class DialogPage final : public QWidget {
  Q_OBJECT

 public:
  // Takes the window's font: make it after the window has its own.
  DialogPage(PanelCard& card, TraceSink& trace, const FieldTable& fields, QWidget* parent);

  DeviceControls& Controls() const { return *controls_; }
  QLabel* Status() const { return status_; }
  QLabel* Battery() const { return battery_; }
  QPushButton* Upgrade() const { return upgrade_; }
  QProgressBar* Progress() const { return progress_; }
  QLabel* Percent() const { return percent_; }

 private:
  void BuildSceneGroups();
  void BuildVolumeGroups();
  void BuildNoiseAndUpgradeGroups();
  void BuildPitchAndVoiceGroups();
  void BuildGeneralAndEffectGroups();
  void BuildStatusLine();

  template <typename Widget>
  Widget* Place(Widget* widget, QRect rect);
  void Group(const char* caption, QRect rect, const char* disambiguation = nullptr);
  QLabel* Caption(const char* text, QRect rect, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
  // A field's slider standing at `x`, its value above it from `top` and `caption` beneath.
  void VerticalSlider(std::string_view field, int x, int top, const char* caption);
  // A slider beside its caption, which names it (the caption's buddy, for screen readers too).
  void HorizontalSlider(std::string_view field, QLabel& caption, QRect slider, QRect value, Qt::Alignment valueAlignment);
  FieldSwitch* Switch(std::string_view field, QRect rect);
  void PlaceRadios(const QButtonGroup& group, QRect (*where)(int index));
  // A switch the card takes as a command, named `name`.
  void Command(const char* name, CommandSwitch::Command command, int CardState::*sent, const char* caption, QRect rect);

  PanelCard& card_;
  DialogUnits units_;
  DeviceControls* controls_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* battery_ = nullptr;
  QPushButton* upgrade_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
};

}  // namespace t6::panel
