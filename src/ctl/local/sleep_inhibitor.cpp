/*
 * Takes a logind lock against sleep and shutdown over the system bus. Take opens the bus, calls
 * the login manager's Inhibit method in block mode, keeps a duplicate of the returned descriptor
 * and releases every bus object before returning. The destructor closes the kept descriptor, which
 * lets the lock go. Any failure gives an empty object and one trace line.
 */
#include "ctl/local/sleep_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace t6::ctl {

namespace {

// Five seconds, given in microseconds as sd-bus counts method call time-outs, so that a silent
// logind cannot hold up the write for long.
constexpr std::uint64_t kLogindAnswerUs = 5'000'000;

std::string Why(int result, const sd_bus_error& error) {
  if (sd_bus_error_is_set(&error)) return std::string(error.name) + ": " + (error.message ? error.message : "");
  return std::strerror(-result);
}

}  // namespace

SleepInhibitor SleepInhibitor::Take(const char* who, TraceSink& trace) {
  sd_bus* bus = nullptr;
  int result = sd_bus_open_system(&bus);
  if (result < 0) {
    trace.WriteLine(std::string("no sleep inhibitor, the system bus is not there: ") + std::strerror(-result));
    return {};
  }
  sd_bus_set_method_call_timeout(bus, kLogindAnswerUs);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep:shutdown", who,
                              "writing firmware to the Oroval Ventra t6", "block");
  int fd = -1;
  if (result >= 0) result = sd_bus_message_read(reply, "h", &fd);
  // The descriptor belongs to the reply: the lock lives on in a copy of our own.
  const int held = result >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
  if (held < 0) trace.WriteLine("no sleep inhibitor, logind refused or is not there: " + Why(result, error));
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return held < 0 ? SleepInhibitor() : SleepInhibitor(held);
}

SleepInhibitor::~SleepInhibitor() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace t6::ctl
