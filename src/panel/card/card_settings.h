#pragma once

#include <QDate>

#include <functional>
#include <string>

#include "core/base/trace_sink.h"

namespace t6::panel {

// What the panel's card is kept connected and asked about with.
struct CardSettings {
  std::string deviceAddress;  // as Card::Open takes it; empty: the card among hidraw
  std::string serviceUrl;     // the version service, asked what firmware there is for the card
  std::string dnsOverHttpsUrl;  // the version check's name lookups; empty: the system's resolver
  // How long a card that has just arrived but may not be opened yet is tried again: the system
  // may give the user its node a moment after telling of it.
  int accessWaitMs = 5000;
  TraceSink* trace = &StandardOutputTrace();
  // The day it is where the user is: the firmware is asked about again on waking only on another.
  std::function<QDate()> today = [] { return QDate::currentDate(); };
};

}  // namespace t6::panel
