/*
 * Open blocks SIGINT, SIGTERM, SIGUSR1 and SIGUSR2 for the process, then opens a non-blocking
 * signalfd over the same set; Take reads one record from it and returns its signal number.
 */
#include "sim/program/signal_events.h"

#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <system_error>

namespace t6::cardsim {

std::optional<SignalEvents> SignalEvents::Open(std::string& error) {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&signals, signal);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
    error = "cannot block signals: " + std::generic_category().message(errno);
    return std::nullopt;
  }
  UniqueFd fd(signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd.Valid()) {
    error = "cannot open a signalfd: " + std::generic_category().message(errno);
    return std::nullopt;
  }
  return SignalEvents(std::move(fd));
}

int SignalEvents::Take() {
  signalfd_siginfo info;
  // A short read, or EAGAIN when nothing waits, yields 0, which no signal has.
  if (::read(fd_.Get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

}  // namespace t6::cardsim
