#include "panel/bus/card_properties.h"

#include <QVariant>

#include "core/net/text_encoding.h"
#include "panel/app/ct6panel_dlg.h"

namespace t6::panel::bus {

namespace {

QString Utf8(const std::string& gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }

// The window shows the engine's "%1.2f V" from the card's report, and nothing before it.
double Volts(const QString& batteryText) {
  bool ok = false;
  const double volts = batteryText.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
  return ok ? volts : 0.0;
}

}  // namespace

QVariantMap ReadCardProperties(const Ct6panelDlg& dialog) {
  const mfi& engine = dialog.Engine();
  const CardIdentity& identity = engine.Identity();
  const FieldValues settings =
      ReportedSettings(engine, [&dialog](RecordKind kind) { return dialog.LastSentBytes(kind); });
  return {
      {QStringLiteral("Connected"), dialog.Connected()},
      {QStringLiteral("Name"), Utf8(identity.name())},
      {QStringLiteral("Model"), Utf8(identity.model())},
      {QStringLiteral("Manufacturer"), Utf8(identity.manufacturer())},
      {QStringLiteral("Serial"), Utf8(identity.serialNumber())},
      {QStringLiteral("FirmwareVersion"), Utf8(identity.firmwareVersion())},
      {QStringLiteral("HardwareVersion"), Utf8(identity.hardwareVersion())},
      {QStringLiteral("Battery"), Volts(dialog.BatteryText())},
      {QStringLiteral("Settings"), QVariant::fromValue(settings)},
      {QStringLiteral("Updating"), dialog.Updating()},
      {QStringLiteral("Progress"), dialog.ProgressShown()},
      {QStringLiteral("Device"), QString::fromStdString(dialog.DeviceAddress())},
  };
}

}  // namespace t6::panel::bus
