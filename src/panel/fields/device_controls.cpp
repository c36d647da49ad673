/*
 * Builds each field's widget from a name looked up in the table and records it as an entry: the
 * entry's widgets plus the fields they stand for. It sets the entry's enabled state when it is
 * added and again on every SetLive. An entry is on only while the controls are live and every one
 * of its fields is movable. A field is movable when the card reported it and, if it names an
 * enabledBy switch made here, that switch is checked. Switch hooks its toggled signal so the
 * entries following it are re-checked.
 */
#include "panel/fields/device_controls.h"

#include <QAbstractButton>

#include <algorithm>

#include "panel/controls/round_button.h"
#include "panel/fields/effect_buttons.h"
#include "panel/fields/field_choice.h"
#include "panel/fields/field_slider.h"
#include "panel/fields/field_switch.h"
#include "panel/fields/preset_choice.h"

namespace t6::panel {

namespace {

// Lists the group's radios as plain widgets so that one entry enables them all together.
std::vector<QWidget*> Radios(const QButtonGroup& group) {
  const QList<QAbstractButton*> buttons = group.buttons();
  return {buttons.begin(), buttons.end()};
}

}  // namespace

DeviceControls::DeviceControls(PanelCard& card, TraceSink& trace, const FieldTable& table, QObject* parent)
    : QObject(parent), card_(card), trace_(trace), table_(table) {}

FieldSlider* DeviceControls::Slider(std::string_view field, Qt::Orientation orientation, QLabel& value, QWidget* page) {
  const FieldInfo& bound = Field(field);
  auto* slider = new FieldSlider(bound, Context(), orientation, value, page);
  Add({{slider}, {&bound}});
  return slider;
}

// The controls that follow it are turned on and off with it, at the user's click as at the card's.
FieldSwitch* DeviceControls::Switch(std::string_view field, QWidget* page) {
  const FieldInfo& bound = Field(field);
  auto* control = new FieldSwitch(bound, Context(), page);
  switches_.push_back(control);
  connect(control, &QCheckBox::toggled, this, [this, &bound] { EnableFollowers(bound); });
  Add({{control}, {&bound}});
  return control;
}

FieldChoice* DeviceControls::Choice(std::string_view field, QStringList captions, QWidget* page) {
  const FieldInfo& bound = Field(field);
  auto* choice = new FieldChoice(bound, Context(), std::move(captions), page);
  // All the radios stand for the one field, so they share one entry and are enabled together.
  Add({Radios(*choice), {&bound}});
  return choice;
}

PresetChoice* DeviceControls::Presets(FieldChoice& scenes, std::initializer_list<std::string_view> fields, QWidget* page) {
  auto* presets = new PresetChoice(scenes, Fields(fields), Context(), page);
  // The preset radios stand for the scene field and every scene's preset field, and are on only
  // while all of these are movable.
  Add({Radios(*presets), presets->Fields()});
  return presets;
}

EffectButtons* DeviceControls::Effects(QWidget* page) {
  std::vector<const FieldInfo*> fields;
  for (const FieldInfo& field : table_.EffectButtons()) fields.push_back(&field);
  auto* effects = new EffectButtons(std::move(fields), Context(), page);
  // Each effect button gets an entry of its own, so a button's state rests on its own field alone.
  for (int place = 0; place < effects->Count(); ++place) Add({{effects->Button(place)}, {&effects->Field(place)}});
  return effects;
}

// An entry with no fields follows live_ alone, since all_of over an empty list is true.
void DeviceControls::Add(QWidget& control) { Add({{&control}, {}}); }

void DeviceControls::SetLive(bool live) {
  live_ = live;
  // Every entry is re-checked, because live_ is part of each one's state.
  for (const Entry& entry : entries_) Enable(entry);
}

// The layout names only fields of the table.
const FieldInfo& DeviceControls::Field(std::string_view name) const {
  const FieldInfo* field = table_.Find(name);
  Q_ASSERT(field != nullptr);
  return *field;
}

std::vector<const FieldInfo*> DeviceControls::Fields(std::initializer_list<std::string_view> names) const {
  std::vector<const FieldInfo*> fields;
  for (const std::string_view name : names) fields.push_back(&Field(name));
  return fields;
}

void DeviceControls::Add(Entry entry) {
  // Enabling before storing gives a new widget its right state at once, without waiting for the
  // next SetLive.
  Enable(entry);
  entries_.push_back(std::move(entry));
}

void DeviceControls::Enable(const Entry& entry) const {
  const bool on = live_ && std::all_of(entry.fields.begin(), entry.fields.end(),
                                       [this](const FieldInfo* field) { return Movable(*field); });
  for (QWidget* widget : entry.widgets) widget->setEnabled(on);
}

// Moving a control of a field the card did not report in this link, or that its firmware does not
// know, would write values the card never had over its own.
bool DeviceControls::Movable(const FieldInfo& field) const {
  if (!card_.State().Reported(field)) return false;
  if (field.enabledBy.empty()) return true;
  // Switches are searched on each call, so a switch made after its followers still governs them.
  const auto followed = std::find_if(switches_.begin(), switches_.end(),
                                     [&field](const FieldSwitch* control) { return control->Field().name == field.enabledBy; });
  // A field whose enabledBy names no switch made through Switch rests on the card's report alone.
  return followed == switches_.end() || (*followed)->isChecked();
}

void DeviceControls::EnableFollowers(const FieldInfo& switchField) {
  for (const Entry& entry : entries_) {
    // Only entries with a field following this switch are re-checked; Enable still weighs all
    // their fields, so a field the card has not reported keeps the entry off.
    const bool follows = std::any_of(entry.fields.begin(), entry.fields.end(),
                                     [&switchField](const FieldInfo* field) { return field->enabledBy == switchField.name; });
    if (follows) Enable(entry);
  }
}

}  // namespace t6::panel
