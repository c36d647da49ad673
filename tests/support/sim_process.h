#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/unique_fd.h"
#include "support/hid_card_socket.h"

namespace t6::test {

// A program of ours as a child process, its standard output and error on pipes. It is killed on
// destruction if it still runs, so that no test leaves a process behind.
class ChildProcess {
 public:
  ChildProcess(const char* program, const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    stdout_.Reset(out[0]);
    const UniqueFd outWrite(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    stderr_.Reset(err[0]);
    const UniqueFd errWrite(err[1]);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(outWrite.Get(), STDOUT_FILENO);
      ::dup2(errWrite.Get(), STDERR_FILENO);
      // No socket of a server in the test (cpp-httplib's connections are not closed on exec).
      ::close_range(3, ~0U, 0);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  void Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  // Reads standard error on until a line holding `text` comes, past the line found last time;
  // false when the program ended or the hang limit passed first.
  bool WaitForLine(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
    for (;;) {
      for (; seen_ < lines_.size(); ++seen_) {
        if (lines_[seen_].find(text) != std::string::npos) {
          ++seen_;
          return true;
        }
      }
      if (!ReadErrors(deadline)) return false;
    }
  }

  // The exit status once standard error has closed and the program ended within the hang limit.
  std::optional<int> WaitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
    while (ReadErrors(deadline)) {
    }
    if (!errorsClosed_) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return ExitStatus(status);
  }

  // The exit status if the program has ended by now; none while it runs.
  std::optional<int> ExitStatusNow() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return ExitStatus(status);
  }

  // Reads standard output on until it holds `text`, keeping what it read for Output(); false when
  // the program closed it or the hang limit passed first.
  bool WaitForOutput(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd entry{stdout_.Get(), POLLIN, 0};
      if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) return false;
      char buffer[4096];
      const ssize_t got = ::read(stdout_.Get(), buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // What WaitForOutput read of standard output so far; for a program still running.
  const std::string& OutputSoFar() const { return output_; }

  // Everything on standard output; for a program that has ended.
  std::string Output() const {
    std::string output = output_;
    char buffer[4096];
    for (ssize_t got; (got = ::read(stdout_.Get(), buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(got));
    return output;
  }

  const std::vector<std::string>& ErrorLines() const { return lines_; }
  // How many of the lines read so far hold `text`.
  int LinesHolding(std::string_view text) const {
    int count = 0;
    for (const std::string& line : lines_) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
  // Everything on standard error; for a program that has ended.
  std::string ErrorText() {
    while (ReadErrors(std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs))) {
    }
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text + partial_;
  }

 private:
  static int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

  // One read of standard error, split into lines; false at its end or at the deadline.
  bool ReadErrors(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{stderr_.Get(), POLLIN, 0};
    if (errorsClosed_ || left.count() <= 0) return false;
    if (::poll(&entry, 1, static_cast<int>(left.count())) != 1) return false;
    char buffer[4096];
    const ssize_t got = ::read(stderr_.Get(), buffer, sizeof buffer);
    if (got <= 0) {
      errorsClosed_ = true;
      return false;
    }
    partial_.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1)) {
      lines_.push_back(partial_.substr(0, end));
    }
    return true;
  }

  pid_t pid_ = -1;
  UniqueFd stdout_;
  UniqueFd stderr_;
  bool errorsClosed_ = false;
  std::string partial_;
  std::string output_;  // standard output read while the program ran
  std::vector<std::string> lines_;
  std::size_t seen_ = 0;
};

class SimProcess : public ChildProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& arguments) : ChildProcess(T6CARD_SIM_PATH, arguments) {}
};

}  // namespace t6::test
