#pragma once

#include "core/base/trace_sink.h"

namespace t6::ctl {

// logind's delay-free lock against sleep and shutdown while the firmware is written: a machine
// that suspends half-way through leaves the card without firmware. Held from Take until the
// object ends; without logind there is no lock, only a trace line, and the write goes on.
class SleepInhibitor {
 public:
  static SleepInhibitor Take(const char* who, TraceSink& trace);
  SleepInhibitor() = default;
  ~SleepInhibitor();
  SleepInhibitor(SleepInhibitor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  SleepInhibitor& operator=(SleepInhibitor&&) = delete;
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  explicit SleepInhibitor(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace t6::ctl
