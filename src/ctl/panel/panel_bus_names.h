#pragma once

#include <string_view>

// The running panel's card on the session bus, every name t6ctl and t6remote call or read it by. The panel
// serves the interface its introspection file describes; a test holds these names against that
// file, so that a rename on either side fails before a user meets it.
namespace t6::ctl::panel_bus {

inline constexpr const char* kBusName = "io.github.oroval_ventra.t6panel";
inline constexpr const char* kObjectPath = "/io/github/oroval_ventra/t6panel";
inline constexpr const char* kInterface = "io.github.oroval_ventra.t6panel.Card1";
inline constexpr const char* kErrorPrefix = "io.github.oroval_ventra.t6panel.Error.";

// A method with the signature of its arguments, or a property with its type.
struct Member {
  const char* name;
  const char* type;

  bool Is(std::string_view other) const { return other == name; }
};

inline constexpr Member kSet{"Set", "a{si}"};
inline constexpr Member kSetChanged{"SetChanged", "a{si}"};
inline constexpr Member kSetMix{"SetMix", "b"};
inline constexpr Member kSetCharge{"SetCharge", "b"};
inline constexpr Member kPlayEffect{"PlayEffect", "u"};
inline constexpr Member kFlash{"Flash", "ay"};
inline constexpr Member kQuickAction{"QuickAction", "s"};
inline constexpr Member kMethods[] = {kSet, kSetChanged, kSetMix, kSetCharge, kPlayEffect, kFlash, kQuickAction};

inline constexpr Member kConnected{"Connected", "b"};
inline constexpr Member kName{"Name", "s"};
inline constexpr Member kModel{"Model", "s"};
inline constexpr Member kManufacturer{"Manufacturer", "s"};
inline constexpr Member kSerial{"Serial", "s"};
inline constexpr Member kFirmwareVersion{"FirmwareVersion", "s"};
inline constexpr Member kHardwareVersion{"HardwareVersion", "s"};
inline constexpr Member kDevice{"Device", "s"};
inline constexpr Member kCardDevice{"CardDevice", "s"};
inline constexpr Member kBattery{"Battery", "d"};
inline constexpr Member kSettings{"Settings", "a{si}"};
inline constexpr Member kUpdating{"Updating", "b"};
inline constexpr Member kProgress{"Progress", "i"};
inline constexpr Member kProperties[] = {kConnected,       kName,    kModel,       kManufacturer, kSerial,
                                         kFirmwareVersion, kHardwareVersion, kDevice, kCardDevice, kBattery,
                                         kSettings,        kUpdating,        kProgress};

// The panel's errors, named after kErrorPrefix.
inline constexpr const char* kNoCard = "NoCard";
inline constexpr const char* kInvalidValue = "InvalidValue";
inline constexpr const char* kNotReported = "NotReported";
inline constexpr const char* kBusy = "Busy";
inline constexpr const char* kRefused = "Refused";
inline constexpr const char* kTimedOut = "TimedOut";
inline constexpr const char* kErrors[] = {kNoCard, kInvalidValue, kNotReported, kBusy, kRefused, kTimedOut};

}  // namespace t6::ctl::panel_bus
