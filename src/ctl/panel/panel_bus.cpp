#include "ctl/panel/panel_bus.h"

#include <systemd/sd-bus.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace t6::ctl {

namespace {

namespace names = panel_bus;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kShortCallUsec = 5'000'000;  // asking the bus itself or reading properties

// Frees an sd-bus error and message on every path out.
struct CallScratch {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  ~CallScratch() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
  }
};

struct TextMember {
  const names::Member& member;
  std::string PanelState::*text;
};
constexpr TextMember kTextProperties[] = {
    {names::kName, &PanelState::name},
    {names::kModel, &PanelState::model},
    {names::kManufacturer, &PanelState::manufacturer},
    {names::kSerial, &PanelState::serial},
    {names::kFirmwareVersion, &PanelState::firmwareVersion},
    {names::kHardwareVersion, &PanelState::hardwareVersion},
    {names::kDevice, &PanelState::device},
    {names::kCardDevice, &PanelState::cardDevice},
};

std::string* TextPropertyOf(PanelState& state, std::string_view name, std::string_view kind) {
  for (const auto& [member, text] : kTextProperties) {
    if (member.Is(name) && kind == member.type) return &(state.*text);
  }
  return nullptr;
}

int ReadSettings(sd_bus_message* message, std::vector<std::pair<std::string, int>>& settings) {
  settings.clear();
  int r = sd_bus_message_enter_container(message, 'a', "{si}");
  if (r < 0) return r;
  const char* name = nullptr;
  std::int32_t value = 0;
  while ((r = sd_bus_message_read(message, "{si}", &name, &value)) > 0) settings.emplace_back(name, value);
  if (r < 0) return r;
  return sd_bus_message_exit_container(message);
}

// The fields whose values differ between two readings, in the order of the newer one.
std::vector<std::pair<std::string, int>> Differences(const std::vector<std::pair<std::string, int>>& before,
                                                     const std::vector<std::pair<std::string, int>>& after) {
  std::vector<std::pair<std::string, int>> changed;
  for (const auto& field : after) {
    if (std::find(before.begin(), before.end(), field) == before.end()) changed.push_back(field);
  }
  return changed;
}

// Reads one property's variant into the state; one the state does not know is skipped and leaves
// `change.property` empty. `change` tells what changed; a negative sd-bus code on failure.
int ReadProperty(sd_bus_message* message, const char* name, PanelState& state, PanelChange& change) {
  char type = 0;
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(message, &type, &contents);
  if (r < 0) return r;
  r = sd_bus_message_enter_container(message, 'v', contents);
  if (r < 0) return r;
  change.property = name;
  // A property of another type than the interface gives it is skipped like an unknown one.
  const auto is = [name, kind = std::string_view(contents)](const names::Member& member) {
    return member.Is(name) && kind == member.type;
  };
  int flag = 0;
  const char* text = nullptr;
  std::string* textProperty = TextPropertyOf(state, name, contents);
  if (is(names::kConnected) || is(names::kUpdating)) {
    r = sd_bus_message_read(message, "b", &flag);
    (is(names::kConnected) ? state.connected : state.updating) = flag != 0;
  } else if (is(names::kProgress)) {
    r = sd_bus_message_read(message, "i", &state.progress);
  } else if (is(names::kBattery)) {
    r = sd_bus_message_read(message, "d", &state.battery);
  } else if (textProperty != nullptr) {
    r = sd_bus_message_read(message, "s", &text);
    if (r >= 0) *textProperty = text;
  } else if (is(names::kSettings)) {
    const auto before = state.settings;
    r = ReadSettings(message, state.settings);
    change.fields = Differences(before, state.settings);
  } else {
    change.property.clear();
    r = sd_bus_message_skip(message, contents);
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(message);
}

// a{sv}: each property read into the state and, when `changed` is given, told.
int ReadProperties(sd_bus_message* message, PanelState& state, std::vector<PanelChange>* changed) {
  int r = sd_bus_message_enter_container(message, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
    const char* name = nullptr;
    PanelChange change;
    if ((r = sd_bus_message_read(message, "s", &name)) < 0) return r;
    if ((r = ReadProperty(message, name, state, change)) < 0) return r;
    if ((r = sd_bus_message_exit_container(message)) < 0) return r;
    if (changed != nullptr && !change.property.empty()) changed->push_back(std::move(change));
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(message);
}

int AppendArguments(sd_bus_message* message, const BusArguments& arguments) {
  int r = 0;
  if (!arguments.settings.empty()) {
    if ((r = sd_bus_message_open_container(message, 'a', "{si}")) < 0) return r;
    for (const auto& [name, value] : arguments.settings) {
      if ((r = sd_bus_message_append(message, "{si}", name.c_str(), static_cast<std::int32_t>(value))) < 0) return r;
    }
    if ((r = sd_bus_message_close_container(message)) < 0) return r;
  }
  if (arguments.flag && (r = sd_bus_message_append(message, "b", static_cast<int>(*arguments.flag))) < 0) return r;
  if (arguments.number && (r = sd_bus_message_append(message, "u", *arguments.number)) < 0) return r;
  if (arguments.text && (r = sd_bus_message_append(message, "s", arguments.text->c_str())) < 0) return r;
  if (arguments.hasBytes) r = sd_bus_message_append_array(message, 'y', arguments.bytes.data(), arguments.bytes.size());
  return r;
}

// The bus's own answers for a panel that left before it replied.
bool PanelLeft(const std::string& name) {
  return name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

BusReply ReplyOf(const sd_bus_error* error, int r) {
  if (error != nullptr && sd_bus_error_is_set(error)) {
    std::string name = error->name;
    if (PanelLeft(name)) return {kPanelGone, "the panel left the bus"};
    if (name.starts_with(names::kErrorPrefix)) name.erase(0, std::strlen(names::kErrorPrefix));
    return {name, error->message != nullptr ? error->message : ""};
  }
  if (r < 0) return {kCallFailed, std::strerror(-r)};
  return {};
}

}  // namespace

std::unique_ptr<PanelBus> PanelBus::Connect() {
  std::unique_ptr<PanelBus> panel(new PanelBus);
  if (!panel->Open()) return nullptr;
  return panel;
}

PanelBus::~PanelBus() {
  sd_bus_slot_unref(changes_);
  sd_bus_slot_unref(owner_);
  sd_bus_flush_close_unref(bus_);
}

// One call tells whether the panel is there and what it holds: a command that only reads needs
// nothing more of the bus.
bool PanelBus::Open() {
  if (sd_bus_open_user(&bus_) < 0) return false;
  // A bus that does not answer must not hold a command line for long.
  sd_bus_set_method_call_timeout(bus_, kShortCallUsec);
  return ReadAll(names::kBusName);
}

// The panel's unique name first, so that its signals are told from anybody else's; then the
// matches, then the properties again, so that no change falls between reading and following.
bool PanelBus::Follow() {
  if (following_) return true;
  following_ = true;
  CallScratch owner;
  const char* unique = nullptr;
  if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetNameOwner", &owner.error, &owner.reply, "s", names::kBusName) < 0 ||
      sd_bus_message_read(owner.reply, "s", &unique) < 0) {
    return Gone();
  }
  uniqueName_ = unique;
  if (sd_bus_match_signal(bus_, &changes_, uniqueName_.c_str(), names::kObjectPath, "org.freedesktop.DBus.Properties",
                          "PropertiesChanged", PropertiesChangedHandler, this) < 0 ||
      sd_bus_match_signal(bus_, &owner_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameOwnerChanged", OwnerChangedHandler, this) < 0 ||
      !ReadAll(uniqueName_.c_str())) {
    return Gone();
  }
  return true;
}

bool PanelBus::Gone() {
  panelGone_ = true;
  state_.connected = false;
  return false;
}

bool PanelBus::ReadAll(const char* destination) {
  CallScratch all;
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(bus_, &call, destination, names::kObjectPath, "org.freedesktop.DBus.Properties",
                                     "GetAll") < 0) {
    return false;
  }
  const bool sent = sd_bus_message_append(call, "s", names::kInterface) >= 0 &&
                    sd_bus_call(bus_, call, kShortCallUsec, &all.error, &all.reply) >= 0;
  sd_bus_message_unref(call);
  return sent && ReadProperties(all.reply, state_, nullptr) >= 0;
}

int PanelBus::PropertiesChangedHandler(sd_bus_message* message, void* self, sd_bus_error*) {
  static_cast<PanelBus*>(self)->OnPropertiesChanged(message);
  return 0;
}

int PanelBus::OwnerChangedHandler(sd_bus_message* message, void* self, sd_bus_error*) {
  static_cast<PanelBus*>(self)->OnOwnerChanged(message);
  return 0;
}

void PanelBus::OnPropertiesChanged(sd_bus_message* message) {
  const char* interface = nullptr;
  if (sd_bus_message_read(message, "s", &interface) < 0 || std::strcmp(interface, names::kInterface) != 0) return;
  std::vector<PanelChange> changed;
  if (ReadProperties(message, state_, &changed) < 0) return;
  for (const PanelChange& change : changed) {
    if (names::kBattery.Is(change.property)) ++state_.batteryReports;
    if (observe_) observe_(change);
  }
}

void PanelBus::OnOwnerChanged(sd_bus_message* message) {
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0) return;
  if (std::strcmp(name, names::kBusName) != 0 || uniqueName_ == after) return;
  panelGone_ = true;
  state_.connected = false;
  if (observe_) observe_({names::kConnected.name, {}});
}

// Handles one message that has come in, or sleeps until one comes or the deadline; false at the
// deadline. The caller looks again after each, so that a wait ends as soon as its reply is in.
bool PanelBus::Pump(Clock::time_point deadline) {
  const int r = sd_bus_process(bus_, nullptr);
  if (r < 0) {
    panelGone_ = true;
    return false;
  }
  if (r > 0) return true;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  if (wakeFd_ >= 0) return WaitOrWake(left);
  return sd_bus_wait(bus_, static_cast<std::uint64_t>(left.count())) >= 0;
}

// sd_bus_wait, with the wake descriptor beside the bus's.
bool PanelBus::WaitOrWake(std::chrono::microseconds left) {
  const int events = sd_bus_get_events(bus_);
  if (events < 0) return false;
  std::uint64_t busTimeout = UINT64_MAX;
  if (sd_bus_get_timeout(bus_, &busTimeout) < 0) return false;
  if (busTimeout != UINT64_MAX) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    const std::uint64_t busLeft = busTimeout > nowUsec ? busTimeout - nowUsec : 0;
    if (busLeft < static_cast<std::uint64_t>(left.count())) left = std::chrono::microseconds(busLeft);
  }
  pollfd waited[] = {{sd_bus_get_fd(bus_), static_cast<short>(events), 0}, {wakeFd_, POLLIN, 0}};
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ::poll(waited, 2, static_cast<int>(milliseconds)) >= 0 || errno == EINTR;
}

bool PanelBus::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, const Observer& observe) {
  if (done()) return true;
  if (!Follow()) return done();
  observe_ = observe;
  const auto deadline = Clock::now() + timeout;
  bool held = done();
  while (!held && !panelGone_ && Pump(deadline)) held = done();
  held = held || done();
  observe_ = {};
  return held;
}

BusReply PanelBus::Call(const names::Member& method, const BusArguments& arguments, std::chrono::milliseconds timeout,
                        const Observer& observe) {
  // A call whose progress is followed goes to the panel whose signals are; one that is only
  // answered needs no more than the call.
  if (observe && !Follow()) return {kPanelGone, "the panel left the bus"};
  const char* destination = following_ ? uniqueName_.c_str() : names::kBusName;
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, destination, names::kObjectPath, names::kInterface, method.name);
  if (r >= 0) r = AppendArguments(call, arguments);
  // Arguments that do not make the method's signature would only come back as the bus's
  // InvalidArgs: said here, in t6ctl's words.
  if (r >= 0 && std::string_view(sd_bus_message_get_signature(call, 1)) != method.type) {
    BusReply wrong{kCallFailed, std::string("the arguments of ") + method.name + " make '" +
                                    sd_bus_message_get_signature(call, 1) + "', not '" + method.type + "'"};
    sd_bus_message_unref(call);
    return wrong;
  }
  struct Outcome {
    bool done = false;
    BusReply reply;
  } outcome;
  const auto onReply = [](sd_bus_message* reply, void* data, sd_bus_error*) -> int {
    auto* result = static_cast<Outcome*>(data);
    result->done = true;
    result->reply = ReplyOf(sd_bus_message_get_error(reply), 0);
    return 0;
  };
  sd_bus_slot* slot = nullptr;
  // The bus's own limit stays out of the way: the wait below is bounded by progress instead.
  if (r >= 0) r = sd_bus_call_async(bus_, &slot, call, onReply, &outcome, UINT64_MAX);
  sd_bus_message_unref(call);
  if (r < 0) return ReplyOf(nullptr, r);

  int lastProgress = state_.progress;
  auto deadline = Clock::now() + timeout;
  observe_ = [&](const PanelChange& change) {
    if (names::kProgress.Is(change.property) && state_.progress != lastProgress) {
      lastProgress = state_.progress;
      deadline = Clock::now() + timeout;
    }
    if (observe) observe(change);
  };
  while (!outcome.done && !panelGone_ && Pump(deadline)) {
  }
  observe_ = {};
  sd_bus_slot_unref(slot);
  if (outcome.done) return outcome.reply;
  return panelGone_ ? BusReply{kPanelGone, "the panel left the bus"} : BusReply{names::kTimedOut, "no answer in time"};
}

}  // namespace t6::ctl
