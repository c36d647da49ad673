/*
 * Answers the tray watcher's calls on the bus at the given address. The constructor adds the
 * object and claims the name, and only then starts serving. Every callback finds its instance
 * through the userdata pointer handed over with the object table. Registered items are kept under
 * the mutex, because the callbacks run on the serving thread while Items is read from the test's
 * thread. Leave closes the bus, and the name goes with it.
 */
#include "panel/support/status_notifier_watcher.h"

namespace t6::test {

namespace {

// Used both as the bus name that is claimed and as the interface the object table is added under.
constexpr const char* kName = "org.kde.StatusNotifierWatcher";

}  // namespace

StatusNotifierWatcherStandIn::StatusNotifierWatcherStandIn(const std::string& address) : bus_(address) {
  // Serving starts only once the object and the name are in place, so no call arrives before it
  // can be answered. On any failure nothing is served and Ready stays false.
  ready_ = Open();
  if (ready_) bus_.Serve();
}

void StatusNotifierWatcherStandIn::Leave() { bus_.Close(); }

bool StatusNotifierWatcherStandIn::Open() {
  // Built once because it is static. `this` is passed with it as userdata, which is how the static
  // callbacks reach the instance.
  static const sd_bus_vtable kWatcher[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", &StatusNotifierWatcherStandIn::OnRegisterItem,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", &StatusNotifierWatcherStandIn::OnRegisterHost,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", &StatusNotifierWatcherStandIn::GetHostRegistered, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("ProtocolVersion", "i", &StatusNotifierWatcherStandIn::GetProtocolVersion, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", &StatusNotifierWatcherStandIn::GetItems, 0,
                      SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
      SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
      SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
      SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
      SD_BUS_VTABLE_END,
  };
  // The steps short-circuit in order: connection, then object, then name. The first failure
  // returns false and leaves the later steps undone.
  return bus_.Connected() &&
         sd_bus_add_object_vtable(bus_.Get(), nullptr, "/StatusNotifierWatcher", kName, kWatcher, this) >= 0 &&
         sd_bus_request_name(bus_.Get(), kName, 0) >= 0;
}

// An item names itself by its bus name or, as some do, by its object path on the caller's name.
int StatusNotifierWatcherStandIn::OnRegisterItem(sd_bus_message* call, void* self, sd_bus_error* /*error*/) {
  auto& standIn = *static_cast<StatusNotifierWatcherStandIn*>(self);
  const char* item = nullptr;
  const int result = sd_bus_message_read(call, "s", &item);
  if (result < 0) return result;
  // A value starting with '/' is an object path, so the caller's unique bus name is stored in its
  // place and the path itself is dropped.
  const std::string name = item[0] == '/' ? sd_bus_message_get_sender(call) : item;
  {
    std::lock_guard lock(standIn.mutex_);
    standIn.items_.push_back(name);
  }
  // The signal goes out after the lock is released and carries the same name that was just stored.
  sd_bus_emit_signal(sd_bus_message_get_bus(call), "/StatusNotifierWatcher", kName, "StatusNotifierItemRegistered",
                     "s", name.c_str());
  return sd_bus_reply_method_return(call, "");
}

int StatusNotifierWatcherStandIn::OnRegisterHost(sd_bus_message* call, void* /*self*/, sd_bus_error* /*error*/) {
  return sd_bus_reply_method_return(call, "");
}

int StatusNotifierWatcherStandIn::GetHostRegistered(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                                                    const char* /*property*/, sd_bus_message* reply, void* /*self*/,
                                                    sd_bus_error* /*error*/) {
  return sd_bus_message_append(reply, "b", 1);
}

int StatusNotifierWatcherStandIn::GetProtocolVersion(sd_bus* /*bus*/, const char* /*path*/,
                                                     const char* /*interface*/, const char* /*property*/,
                                                     sd_bus_message* reply, void* /*self*/, sd_bus_error* /*error*/) {
  return sd_bus_message_append(reply, "i", 0);
}

int StatusNotifierWatcherStandIn::GetItems(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                                           const char* /*property*/, sd_bus_message* reply, void* self,
                                           sd_bus_error* /*error*/) {
  auto& standIn = *static_cast<StatusNotifierWatcherStandIn*>(self);
  std::lock_guard lock(standIn.mutex_);
  // The first failing step stops further appends and its error is returned. The container is
  // closed only when every append succeeded, and the lock keeps the list from changing while it is
  // copied into the reply.
  int result = sd_bus_message_open_container(reply, 'a', "s");
  for (const std::string& item : standIn.items_) {
    if (result >= 0) result = sd_bus_message_append(reply, "s", item.c_str());
  }
  return result < 0 ? result : sd_bus_message_close_container(reply);
}

std::vector<std::string> StatusNotifierWatcherStandIn::Items() {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller can read it while registrations go on.
  return items_;
}

}  // namespace t6::test
