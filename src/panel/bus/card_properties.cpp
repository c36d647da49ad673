#include "panel/bus/card_properties.h"

#include <QVariant>

#include "panel/bus/card_fields.h"

namespace t6::panel::bus {

namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

const QStringList kPropertyNames = {
    QStringLiteral("Connected"),       QStringLiteral("Name"),     QStringLiteral("Model"),
    QStringLiteral("Manufacturer"),    QStringLiteral("Serial"),   QStringLiteral("FirmwareVersion"),
    QStringLiteral("HardwareVersion"), QStringLiteral("Battery"),  QStringLiteral("Settings"),
    QStringLiteral("Updating"),        QStringLiteral("Progress"), QStringLiteral("Device")};

}  // namespace

QVariant CardProperty(const QString& name, const CardState& state, const std::string& device) {
  const CardTexts& identity = state.identity;
  if (name == QLatin1String("Connected")) return state.connected;
  if (name == QLatin1String("Name")) return Utf8(identity.name);
  if (name == QLatin1String("Model")) return Utf8(identity.model);
  if (name == QLatin1String("Manufacturer")) return Utf8(identity.manufacturer);
  if (name == QLatin1String("Serial")) return Utf8(identity.serialNumber);
  if (name == QLatin1String("FirmwareVersion")) return Utf8(identity.firmwareVersion);
  if (name == QLatin1String("HardwareVersion")) return Utf8(identity.hardwareVersion);
  if (name == QLatin1String("Battery")) return state.batteryVolts.value_or(0.0);
  if (name == QLatin1String("Settings")) return QVariant::fromValue(ReportedSettings(state));
  if (name == QLatin1String("Updating")) return state.write.has_value();
  if (name == QLatin1String("Progress")) return state.writePercent;
  if (name == QLatin1String("Device")) return Utf8(device);
  return {};
}

QVariantMap CardProperties(const CardState& state, const std::string& device) {
  QVariantMap properties;
  for (const QString& name : kPropertyNames) properties.insert(name, CardProperty(name, state, device));
  return properties;
}

// A new or lost link clears everything; the firmware's version decides which settings there are.
QStringList PropertiesMoved(const CardChanges& changes) {
  if (changes.Has(CardChanges::kConnection)) return kPropertyNames;
  QStringList moved;
  if (changes.Has(CardChanges::kIdentity)) {
    moved << QStringLiteral("Name") << QStringLiteral("Model") << QStringLiteral("Manufacturer") << QStringLiteral("Serial")
          << QStringLiteral("FirmwareVersion") << QStringLiteral("HardwareVersion") << QStringLiteral("Settings");
  }
  if (changes.Has(CardChanges::kBattery)) moved << QStringLiteral("Battery");
  if (changes.Has(CardChanges::kRecords) && !moved.contains(QStringLiteral("Settings"))) moved << QStringLiteral("Settings");
  if (changes.Has(CardChanges::kWrite)) moved << QStringLiteral("Updating");
  if (changes.Has(CardChanges::kWrite) || changes.Has(CardChanges::kProgress)) moved << QStringLiteral("Progress");
  return moved;
}

}  // namespace t6::panel::bus
