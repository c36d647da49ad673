/*
 * Starts weston headless in a child process, with its runtime folder set to a private temporary
 * folder. It then polls until the socket appears and only then points this process's environment
 * at it. The wait ends early if the child exits, in which case the child is reaped and pid_
 * cleared, or after kHangLimitMs, leaving running_ false. The destructor kills and reaps any child
 * still recorded.
 */
#include "panel/support/wayland_compositor.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace t6::test {

namespace {

const char kSocketName[] = "t6-wayland-test";

}  // namespace

bool WaylandCompositor::Installed() { return ::access(WESTON_PATH, X_OK) == 0; }

WaylandCompositor::WaylandCompositor(int scale) {
  if (!Installed()) return;
  ::chmod(folder_.Path().c_str(), 0700);
  const std::string log = folder_.Path() + "/weston.log";
  // The output's size is given in the desktop's units, which the scale makes pixels.
  const std::string scaleArgument = "--scale=" + std::to_string(scale);
  // Integer division: scale 2 gives 640 × 512 units, which is 1280 × 1024 pixels; scale 3 gives
  // 426 × 341, which is 1278 × 1023 pixels.
  const std::string width = "--width=" + std::to_string(1280 / scale);
  const std::string height = "--height=" + std::to_string(1024 / scale);
  std::vector<const char*> argv{WESTON_PATH, "--backend=headless-backend.so", "--socket", kSocketName, width.c_str(),
                                height.c_str(), scaleArgument.c_str(), "--idle-time=0", "--no-config", nullptr};
  pid_ = ::fork();
  if (pid_ == 0) {
    // The compositor must not outlive a test program that crashed, nor hold its output open.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  const std::string socket = folder_.Path() + "/" + kSocketName;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
  struct stat status {};
  // running_ is reassigned on each test, so it is true exactly when the loop ends by finding the
  // socket.
  while (!(running_ = ::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))) {
    // A child that already exited is reaped here, and clearing pid_ keeps the destructor from
    // signalling it again.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    if (std::chrono::steady_clock::now() > end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
  ::setenv("WAYLAND_DISPLAY", kSocketName, 1);
  ::setenv("QT_QPA_PLATFORM", "wayland", 1);
  ::unsetenv("DISPLAY");
}

WaylandCompositor::~WaylandCompositor() {
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("QT_QPA_PLATFORM");
  // There is nothing to kill when weston was never started or was already reaped; the two
  // variables above are unset in either case.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace t6::test
