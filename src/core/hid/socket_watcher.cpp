/*
 * Watches the folder of a socket path with inotify and turns the events that name the socket into
 * arrivals and removals. Create splits the path into folder and name and sets up a non-blocking
 * watch. TakeChanges drains each pending read, and TakeEvents walks the packed events of each read
 * in order.
 */
#include "core/hid/socket_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace t6 {

SocketWatcher::SocketWatcher(UniqueFd fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}

std::unique_ptr<DeviceWatcher> SocketWatcher::Create(const std::string& socketPath, std::string& error) {
  const std::size_t slash = socketPath.rfind('/');
  // For example, "/run/card.sock" gives folder "/run" and name "card.sock", "card.sock" gives ".",
  // and "/card.sock" gives "/". A trailing slash leaves the name empty.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : socketPath.substr(0, slash);
  std::string name = socketPath.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty()) {
    error = "Cannot watch " + socketPath + ": it names a folder, not a socket";
    return nullptr;
  }
  UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // IN_ONLYDIR makes the watch fail unless the folder is a directory. Renames into and out of the
  // folder count as arrival and removal.
  const std::uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;
  if (!fd.Valid() || ::inotify_add_watch(fd.Get(), folder.c_str(), events) < 0) {
    error = "Cannot watch the folder " + folder + ": " + std::generic_category().message(errno);
    return nullptr;
  }
  return std::unique_ptr<DeviceWatcher>(new SocketWatcher(std::move(fd), std::move(name)));
}

std::vector<DeviceChange> SocketWatcher::TakeChanges() {
  std::vector<DeviceChange> changes;
  // Room for at least one event with the longest name, as inotify requires.
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = ::read(fd_.Get(), buffer.data(), buffer.size());
    // The descriptor is non-blocking, so the loop ends once nothing is pending. Any read error
    // ends it the same way.
    if (got <= 0) return changes;  // EAGAIN: all taken
    TakeEvents(std::span(buffer).first(static_cast<std::size_t>(got)), changes);
  }
}

void SocketWatcher::TakeEvents(std::span<const char> events, std::vector<DeviceChange>& changes) const {
  while (events.size() >= sizeof(inotify_event)) {
    inotify_event event;
    // The event is copied out because the char buffer gives no alignment for inotify_event.
    std::memcpy(&event, events.data(), sizeof event);
    // An event whose name field runs past the bytes read ends the walk of this buffer.
    if (event.len > events.size() - sizeof event) return;
    const std::span<const char> field = events.subspan(sizeof event, event.len);
    events = events.subspan(sizeof event + event.len);
    // Events were lost: whether the socket is there now, only a new search can tell.
    if (event.mask & IN_Q_OVERFLOW) changes.push_back(DeviceChange::kArrival);
    // The name is padded with zero bytes to the field's end.
    if (std::string_view(field.data(), ::strnlen(field.data(), field.size())) != name_) continue;
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) changes.push_back(DeviceChange::kArrival);
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) changes.push_back(DeviceChange::kRemoval);
  }
}

}  // namespace t6
