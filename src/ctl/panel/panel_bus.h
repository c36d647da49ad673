#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <systemd/sd-bus.h>

#include "ctl/panel/panel_bus_names.h"
#include "ctl/panel/panel_state.h"

namespace t6::ctl {

// How a call ended: `error` empty when it succeeded, else the D-Bus error name without the
// panel's prefix (panel_bus::kErrors), a name of the bus's own, or one of t6ctl's below, with its
// message.
inline constexpr const char* kPanelGone = "PanelGone";  // the panel left the bus before it answered
inline constexpr const char* kCallFailed = "Failed";    // the call could not be made
struct BusReply {
  std::string error;
  std::string message;
  bool Ok() const { return error.empty(); }
};

// A method's arguments; appended to the call in order.
struct BusArguments {
  std::vector<std::pair<std::string, int>> settings;  // a{si}
  std::optional<bool> flag;                            // b
  std::optional<std::uint32_t> number;                 // u
  std::optional<std::string> text;                     // s
  std::span<const std::uint8_t> bytes;                 // ay, when `hasBytes`
  bool hasBytes = false;
};

// The running panel's card over the session bus. Connect reads its properties once; from the first
// wait, or call whose progress is observed, its changes are followed: every wait hands them to its
// observer and keeps State() current.
class PanelBus {
 public:
  using Observer = std::function<void(const PanelChange&)>;

  // The panel when it owns its name on the session bus; nothing when there is no bus or no panel.
  static std::unique_ptr<PanelBus> Connect();
  ~PanelBus();
  PanelBus(const PanelBus&) = delete;
  PanelBus& operator=(const PanelBus&) = delete;

  const PanelState& State() const { return state_; }
  // Ends every wait early when `fd` is readable (an eventfd another thread writes to ask for the
  // bus); the owner reads it empty. -1, the default, waits on the bus alone.
  void WakeOn(int fd) { wakeFd_ = fd; }
  // The panel left the bus (or the bus failed) since Connect: nothing more will come.
  bool PanelLeft() const { return panelGone_; }

  // Processes the bus until `done` holds (true) or `timeout` passed without it (false). A panel
  // that leaves the bus ends the wait too: State().connected is then false.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, const Observer& observe = {});
  // Calls `method` and waits for its reply. `timeout` bounds the wait since the last sign of
  // progress, which is a change of the Progress property.
  BusReply Call(const panel_bus::Member& method, const BusArguments& arguments, std::chrono::milliseconds timeout,
                const Observer& observe = {});

 private:
  PanelBus() = default;
  bool Open();
  bool Follow();
  bool Gone();
  bool ReadAll(const char* destination);
  void OnPropertiesChanged(sd_bus_message* message);
  void OnOwnerChanged(sd_bus_message* message);
  bool Pump(std::chrono::steady_clock::time_point deadline);
  bool WaitOrWake(std::chrono::microseconds left);
  static int PropertiesChangedHandler(sd_bus_message* message, void* self, sd_bus_error* error);
  static int OwnerChangedHandler(sd_bus_message* message, void* self, sd_bus_error* error);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* changes_ = nullptr;
  sd_bus_slot* owner_ = nullptr;
  std::string uniqueName_;
  PanelState state_;
  Observer observe_;
  bool panelGone_ = false;
  bool following_ = false;
  int wakeFd_ = -1;
};

}  // namespace t6::ctl
