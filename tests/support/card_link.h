#pragma once

#include "core/hid/output_report.h"
#include "sim/virtual_card.h"
#include "support/engine_host.h"

namespace t6::test {

// The engine and a virtual card joined by reports in one process, as hidraw would join them.
class CardLink : public EngineHost {
 public:
  explicit CardLink(sim::CardConfig config = {}) : card(std::move(config)) {}

  // Hands every report the card has sent to the engine, and the engine's answers to the card,
  // until both are quiet. Returns the number of reports delivered.
  int Pump(int limit = 1000) {
    int delivered = 0;
    while (card.HasInputReport() && delivered < limit) {
      Receive(card.TakeInputReport());
      ++delivered;
    }
    return delivered;
  }

  void TickAndPump() {
    Tick();
    Pump();
  }

  void Start(int startMode) {
    engine.SetStartMode(startMode);
    engine.Reset();
    engine.StartLink();
    Pump();
  }

  sim::VirtualCard card;
  std::size_t unsendable = 0;

 protected:
  void Write(const Bytes& packet) override {
    EngineHost::Write(packet);
    ReportBuffer report;
    const std::size_t length = BuildOutputReport(packet, card.Config().outputReportLength, report);
    if (length == 0) {
      ++unsendable;
      return;
    }
    card.OnOutputReport(std::span(report).first(length));
  }
};

}  // namespace t6::test
