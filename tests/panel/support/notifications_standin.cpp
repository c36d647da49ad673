/*
 * Stands in for the desktop notification service. OnNotify runs on the ServedBus thread, reads
 * each Notify call into a Notice, stores it and replies with an id. Notices returns a copy of the
 * list under the same mutex. The constructor starts serving only after the object and the name are
 * registered.
 */
#include "panel/support/notifications_standin.h"

#include <cstdlib>

namespace t6::test {

NotificationsStandIn::NotificationsStandIn(const std::string& address) : bus_(address) {
  ready_ = Open();
  if (ready_) bus_.Serve();
}

bool NotificationsStandIn::Open() {
  static const sd_bus_vtable kNotifications[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &NotificationsStandIn::OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  return bus_.Connected() &&
         sd_bus_add_object_vtable(bus_.Get(), nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", kNotifications, this) >= 0 &&
         sd_bus_request_name(bus_.Get(), "org.freedesktop.Notifications", 0) >= 0;
}

int NotificationsStandIn::OnNotify(sd_bus_message* call, void* self, sd_bus_error* /*error*/) {
  auto& standIn = *static_cast<NotificationsStandIn*>(self);
  Notice notice;
  const char* texts[4] = {};
  // The reads go in order, and each runs only if the ones before succeeded. The string pointers
  // wait in texts until every read has passed, and only then are copied.
  int result = sd_bus_message_read(call, "sus", &texts[0], &notice.replacesId, &texts[1]);
  if (result >= 0) result = sd_bus_message_read(call, "ss", &texts[2], &texts[3]);
  char** actions = nullptr;
  if (result >= 0) result = sd_bus_message_read_strv(call, &actions);
  // read_strv hands over an array the caller owns, so each string and then the array are freed
  // here. When an earlier read failed, actions is still null and the loop runs no step.
  for (char** action = actions; action != nullptr && *action != nullptr; ++action) {
    notice.actions.emplace_back(*action);
    std::free(*action);
  }
  std::free(actions);
  // The hints dictionary is skipped, not kept.
  if (result >= 0) result = sd_bus_message_skip(call, "a{sv}");
  if (result >= 0) result = sd_bus_message_read(call, "i", &notice.expireTimeout);
  if (result < 0) return result;
  notice.appName = texts[0];
  notice.appIcon = texts[1];
  notice.summary = texts[2];
  notice.body = texts[3];
  std::uint32_t id = 0;
  {
    std::lock_guard lock(standIn.mutex_);
    standIn.notices_.push_back(std::move(notice));
    // Ids count from 1: the first notice gets 1 and the third gets 3, so 0 is never given.
    id = static_cast<std::uint32_t>(standIn.notices_.size());
  }
  return sd_bus_reply_method_return(call, "u", id);
}

std::vector<NotificationsStandIn::Notice> NotificationsStandIn::Notices() {
  std::lock_guard lock(mutex_);
  return notices_;
}

}  // namespace t6::test
