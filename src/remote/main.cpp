#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/base/unique_fd.h"
#include "remote/page_server.h"
#include "remote/panel_link.h"
#include "remote/remote_options.h"
#include "remote/token.h"

namespace {

int Fail(const std::string& reason) {
  std::fprintf(stderr, "t6remote: %s\n", reason.c_str());
  return 1;
}

// Until SIGINT or SIGTERM, or the panel left the bus.
void WaitForTheEnd(int signals, t6::remote::PanelLink& link) {
  pollfd waited[] = {{signals, POLLIN, 0}, {link.GoneFd(), POLLIN, 0}};
  while (::poll(waited, 2, -1) < 0) {
  }
  if (waited[0].revents == 0) std::fprintf(stderr, "t6remote: the panel left the session bus\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace t6::remote;
  const std::vector<std::string> words(argv + 1, argv + argc);
  RemoteOptions options;
  if (const auto status = t6::cli::Report(ParseRemoteOptions(words, options), "t6remote")) return *status;
  // Blocked before any thread starts, so that every thread inherits the mask and only the wait
  // below takes the signals; a page that hangs up mid-answer is an error of that write alone.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const t6::UniqueFd signalFd(::signalfd(-1, &signals, SFD_CLOEXEC));
  if (!signalFd.Valid()) return Fail("no signalfd for SIGINT and SIGTERM");
  std::optional<std::string> token = MakeToken();
  if (!token) return Fail("the kernel gave no random bytes for the token");
  std::string error;
  const auto link = PanelLink::Start(error);
  if (!link) return Fail(error);
  const auto server = PageServer::Start(options.address, options.port, *token, *link, error);
  if (!server) return Fail(error);
  std::printf("listening on %s\n", server->PageUrl().c_str());
  std::fflush(stdout);
  WaitForTheEnd(signalFd.Get(), *link);
  server->Stop();
  return 0;
}
