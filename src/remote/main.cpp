#include <signal.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "remote/page_server.h"
#include "remote/panel_link.h"
#include "remote/remote_options.h"
#include "remote/token.h"

namespace {

// How often the program looks whether the panel is still on the bus while it waits for a signal.
constexpr long kPanelCheckNanoseconds = 200'000'000;

int Fail(const std::string& reason) {
  std::fprintf(stderr, "t6remote: %s\n", reason.c_str());
  return 1;
}

// Until SIGINT or SIGTERM, or the panel left the bus.
void WaitForTheEnd(const sigset_t& signals, t6::remote::PanelLink& link) {
  const timespec slice{0, kPanelCheckNanoseconds};
  while (!link.PanelGone()) {
    if (sigtimedwait(&signals, nullptr, &slice) > 0) return;
  }
  std::fprintf(stderr, "t6remote: the panel left the session bus\n");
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
  std::optional<std::string> token = MakeToken();
  if (!token) return Fail("the kernel gave no random bytes for the token");
  std::string error;
  const auto link = PanelLink::Start(error);
  if (!link) return Fail(error);
  const auto server = PageServer::Start(options.address, options.port, *token, *link, error);
  if (!server) return Fail(error);
  std::printf("listening on %s\n", server->PageUrl().c_str());
  std::fflush(stdout);
  WaitForTheEnd(signals, *link);
  server->Stop();
  return 0;
}
