/*
 * Holds the bus interface's property table. Each entry pairs a name, the change parts that may
 * move it, and a reader from the card's state and addresses. Lookup by name, the full map and the
 * moved subset all walk this one table, so an entry added there shows in each of them.
 */
#include "panel/bus/card_properties.h"

#include "panel/bus/card_fields.h"

namespace t6::panel::bus {

namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

using Part = CardChanges::Part;

// The card's texts in UTF-8; the battery in volts, 0 before the card reported it; the settings the
// card reported in this link, which the firmware's version decides; the firmware write.
const CardProperty kProperties[] = {
    {"Connected", 0, [](const CardState& s, const CardAddresses&) { return QVariant(s.connected); }},
    {"Name", Part::kIdentity, [](const CardState& s, const CardAddresses&) { return QVariant(Utf8(s.identity.name)); }},
    {"Model", Part::kIdentity, [](const CardState& s, const CardAddresses&) { return QVariant(Utf8(s.identity.model)); }},
    {"Manufacturer", Part::kIdentity,
     [](const CardState& s, const CardAddresses&) { return QVariant(Utf8(s.identity.manufacturer)); }},
    {"Serial", Part::kIdentity, [](const CardState& s, const CardAddresses&) { return QVariant(Utf8(s.identity.serialNumber)); }},
    {"FirmwareVersion", Part::kIdentity,
     [](const CardState& s, const CardAddresses&) { return QVariant(Utf8(s.identity.firmwareVersion)); }},
    {"HardwareVersion", Part::kIdentity,
     [](const CardState& s, const CardAddresses&) { return QVariant(Utf8(s.identity.hardwareVersion)); }},
    {"Battery", Part::kBattery, [](const CardState& s, const CardAddresses&) { return QVariant(s.batteryVolts.value_or(0.0)); }},
    {"Settings", Part::kIdentity | Part::kRecords,
     [](const CardState& s, const CardAddresses&) { return QVariant::fromValue(ReportedSettings(s)); }},
    {"Updating", Part::kWrite, [](const CardState& s, const CardAddresses&) { return QVariant(s.write.has_value()); }},
    {"Progress", Part::kWrite | Part::kProgress, [](const CardState& s, const CardAddresses&) { return QVariant(s.writePercent); }},
    {"Device", 0, [](const CardState&, const CardAddresses& a) { return QVariant(Utf8(a.given)); }},
    {"CardDevice", 0, [](const CardState&, const CardAddresses& a) { return QVariant(Utf8(a.held)); }},
};

}  // namespace

// The span views a static array, so it stays valid for the program's life.
std::span<const CardProperty> CardPropertyTable() { return kProperties; }

// This is a linear, case-sensitive search over the thirteen entries, returning the first exact
// match.
const CardProperty* FindCardProperty(const QString& name) {
  for (const CardProperty& property : kProperties) {
    if (name == QLatin1String(property.name)) return &property;
  }
  return nullptr;
}

// Every property is read afresh, so the map reflects the state at the call. Its keys are in
// QVariantMap's sorted order, not the table's.
QVariantMap CardProperties(const CardState& state, const CardAddresses& addresses) {
  QVariantMap properties;
  for (const CardProperty& property : kProperties) properties.insert(QLatin1String(property.name), property.read(state, addresses));
  return properties;
}

QVariantMap MovedProperties(const CardChanges& changes, const CardState& state, const CardAddresses& addresses) {
  QVariantMap moved;
  for (const CardProperty& property : kProperties) {
    // A change carrying kConnection reads every property. Otherwise only those whose movedBy
    // shares a bit with the change's parts are read. Entries with movedBy 0 (Connected, Device,
    // CardDevice) therefore appear only with a connection change. For example, a change of only
    // kProgress yields Progress alone, since Updating needs kWrite.
    if (!changes.Has(CardChanges::kConnection) && (changes.parts & property.movedBy) == 0) continue;
    moved.insert(QLatin1String(property.name), property.read(state, addresses));
  }
  return moved;
}

}  // namespace t6::panel::bus
