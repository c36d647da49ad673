/*
 * Shared helpers for every field widget: telling whether a change touches its field, picking the
 * value to show, and sending the user's values as one set, tracing the record kind before each
 * send.
 */
#include "panel/fields/field_context.h"

#include <QPointer>

#include <algorithm>

namespace t6::panel {

namespace {

// Written as each record is sent.
constexpr const char* kSendTraces[] = {"ControlToSetting", "ControlToAdvanced", "ControlToTexiao"};

}  // namespace

bool Moves(const CardChanges& changes, const FieldInfo& field) {
  return std::any_of(changes.fields.begin(), changes.fields.end(), [&field](const FieldInfo* moved) {
    // Record and byte are compared rather than pointers, so fields from different tables that name
    // the same byte match.
    return moved->record == field.record && moved->byte == field.byte;
  });
}

std::optional<int> ShownValue(PanelCard& card, const FieldInfo& field) {
  if (!Contains(card.State().received, field.record)) return std::nullopt;
  return card.Get().PendingValue(field);
}

void SendToCard(const FieldContext& context, std::vector<FieldSetting> settings, QObject& widget,
                std::function<void()> show) {
  Card& card = context.card.Get();
  if (!card.ChangesAnything(settings)) return;
  // The set is taken to belong to the first setting's record, whose enum value also picks the
  // trace line.
  const RecordKind record = settings.front().field->record;
  context.trace.WriteLine(kSendTraces[static_cast<std::size_t>(record)]);
  card.Set(std::move(settings), SetScope::kChangedRecords,
           [widget = QPointer<QObject>(&widget), show = std::move(show)](const CardOutcome&) {
             if (widget) show();
           });
}

}  // namespace t6::panel
