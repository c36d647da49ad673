#include "panel/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "core/base/unique_fd.h"
#include "support/hid_card_socket.h"

namespace t6::test {

VirtualDisplay::VirtualDisplay() {
  if (const char* old = ::getenv("DISPLAY")) savedDisplay_ = old;
  Start();
  if (Running()) ::setenv("DISPLAY", display_.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (savedDisplay_) {
    ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

// Xvfb writes the number of a display that was free onto -displayfd once it serves it.
void VirtualDisplay::Start() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  const UniqueFd numberIn(ends[0]);
  UniqueFd numberOut(ends[1]);
  const std::string fd = std::to_string(numberOut.Get());
  std::vector<const char*> argv{XVFB_PATH, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                                "1280x1024x24", nullptr};
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server must not outlive a test program that crashed, nor hold its output open: CTest
    // waits for that output's end.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::fcntl(ends[1], F_SETFD, 0);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  numberOut.Reset();
  std::string number;
  char digit = 0;
  pollfd entry{numberIn.Get(), POLLIN, 0};
  while (::poll(&entry, 1, kHangLimitMs) == 1 && ::read(numberIn.Get(), &digit, 1) == 1 && digit != '\n') {
    number += digit;
  }
  if (digit == '\n' && !number.empty()) display_ = ":" + number;
}

}  // namespace t6::test
