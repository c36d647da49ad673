#include <sys/prctl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/program/card_loop.h"
#include "sim/program/diagnostics.h"
#include "sim/program/program_options.h"
#include "sim/program/signal_events.h"
#include "sim/program/socket_transport.h"
#include "sim/program/uhid_transport.h"

namespace {

std::unique_ptr<t6::cardsim::CardTransport> MakeTransport(const t6::cardsim::ProgramOptions& options,
                                                           const t6::cardsim::Diagnostics& log) {
  using namespace t6::cardsim;
  if (!options.uhid) return std::make_unique<SocketTransport>(options.socketPath, options.maxHosts, log);
  return std::make_unique<UhidTransport>(
      CardHidIdentity(options.card.inputReportLength, options.card.outputReportLength), log);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace t6::cardsim;
  // A report delay of 1 ms stands for a USB frame; the default 50 us of timer slack on every
  // wait would stretch it measurably.
  prctl(PR_SET_TIMERSLACK, 1UL);
  const std::vector<std::string> words(argv + 1, argv + argc);
  ProgramOptions options;
  const t6::cli::ParseResult parsed = ParseProgramOptions(words, "t6card-sim " T6_PROGRAM_VERSION, options);
  if (parsed.kind == t6::cli::ParseResult::Kind::kUsageError) {
    Diagnostics(false).Line(parsed.text);
    return t6::cli::kUsageStatus;
  }
  if (parsed.kind == t6::cli::ParseResult::Kind::kAnswer) {
    std::fputs(parsed.text.c_str(), stdout);
    return 0;
  }
  const Diagnostics log(options.trace);
  // Before the card appears, so that a signal sent as soon as it is there is not lost.
  std::string error;
  auto signals = SignalEvents::Open(error);
  if (!signals) {
    log.Line(error);
    return 1;
  }
  const std::unique_ptr<CardTransport> transport = MakeTransport(options, log);
  CardLoop loop(options, *transport, *signals, log);
  return loop.Run();
}
