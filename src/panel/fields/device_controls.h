#pragma once

#include <QObject>
#include <QStringList>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/model/field_table.h"
#include "panel/fields/field_context.h"

class QLabel;

namespace t6::panel {

class EffectButtons;
class FieldChoice;
class FieldSlider;
class FieldSwitch;
class PresetChoice;

// The controls that need a card. Makes the widget of a field by its name in the table it is handed
// (the Card's, or a test's with a field of its own), bound to the card and showing what it holds
// from the start, for the layout to place; and turns every control on or off together. They are on
// while the window lets the card be worked (it sent its settings, no firmware write runs), each
// where the card reported its fields in this link, its firmware knows them, and the switch a field
// follows (the table's enabledBy) is on.
class DeviceControls final : public QObject {
  Q_OBJECT

 public:
  DeviceControls(PanelCard& card, TraceSink& trace, const FieldTable& table, QObject* parent);

  FieldSlider* Slider(std::string_view field, Qt::Orientation orientation, QLabel& value, QWidget* page);
  FieldSwitch* Switch(std::string_view field, QWidget* page);
  FieldChoice* Choice(std::string_view field, QStringList captions, QWidget* page);
  // The presets of `scenes`, one field for each scene's.
  PresetChoice* Presets(FieldChoice& scenes, std::initializer_list<std::string_view> fields, QWidget* page);
  // The table's effect buttons.
  EffectButtons* Effects(QWidget* page);
  // A control that needs the card but stands for no field.
  void Add(QWidget& control);

  void SetLive(bool live);
  bool Live() const { return live_; }

 private:
  struct Entry {
    std::vector<QWidget*> widgets;
    std::vector<const FieldInfo*> fields;
  };

  const FieldInfo& Field(std::string_view name) const;
  std::vector<const FieldInfo*> Fields(std::initializer_list<std::string_view> names) const;
  FieldContext Context() { return {card_, trace_}; }
  void Add(Entry entry);
  void Enable(const Entry& entry) const;
  bool Movable(const FieldInfo& field) const;
  void EnableFollowers(const FieldInfo& switchField);

  PanelCard& card_;
  TraceSink& trace_;
  FieldTable table_;
  std::vector<Entry> entries_;
  std::vector<const FieldSwitch*> switches_;
  bool live_ = false;
};

}  // namespace t6::panel
