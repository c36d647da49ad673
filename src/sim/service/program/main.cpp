#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/service/program/service_options.h"
#include "sim/service/version_service.h"

int main(int argc, char** argv) {
  using namespace t6::service;
  const std::vector<std::string> words(argv + 1, argv + argc);
  ServiceOptions options;
  if (const auto status = t6::cli::Report(ParseServiceOptions(words, options), "t6version-service")) return *status;
  std::string error;
  // Blocked before the server's threads start, so that they inherit the mask and only the
  // sigwait below takes the signals.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const auto service = VersionService::Start(std::move(options.config), options.port, error);
  if (!service) {
    std::fprintf(stderr, "t6version-service: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening on %s\n", service->CheckUrl().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  service->Stop();
  return 0;
}
