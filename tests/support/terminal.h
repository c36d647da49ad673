#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/sim_process.h"

namespace t6::test {

// t6ctl on a terminal of its own, as a person runs it: input and both outputs on one
// pseudo-terminal.
class Terminal {
 public:
  explicit Terminal(std::vector<std::string> arguments) {
    std::vector<char*> argv{const_cast<char*>(T6CTL_PATH)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int master = -1;
    pid_ = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    master_.Reset(master);
  }
  ~Terminal() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Reads on until `text` has been shown; false when the program ended or the hang limit passed.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
    while (shown_.find(text) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }
  void Type(const std::string& line) { (void)!::write(master_.Get(), line.data(), line.size()); }

  // The exit status once everything shown is read; none past the hang limit.
  std::optional<int> WaitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
    while (ReadSome(deadline)) {
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& Shown() const { return shown_; }

 private:
  // The terminal's end reads EIO once the program and its children have closed it.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{master_.Get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) return false;
    char buffer[4096];
    const ssize_t got = ::read(master_.Get(), buffer, sizeof buffer);
    if (got <= 0) return false;
    shown_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  UniqueFd master_;
  std::string shown_;
};

}  // namespace t6::test
