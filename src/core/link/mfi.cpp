/*
 * Puts the engine back into its idle, unlinked state and passes events on; Notify drops them while
 * no listener is set.
 */
#include "core/link/mfi.h"

namespace t6 {

mfi::mfi() { Reset(); }

void mfi::Reset() {
  setParaCount_ = 0;
  ClearJoin();
  // Sequence numbers wrap from 250 back to 1, so a reset starts at 1.
  sequence_ = 1;
  acknowledgement_ = 0;
  paramsReceived_ = false;
  recordsInLink_.fill(false);
  probeCount_ = 0;
  currentStep_ = kStepIdle;
  lastChunk_.fill(0);
  identity_.Clear();
  cpSerial_.clear();
}

void mfi::Notify(int code, int argument) {
  if (listener_ != nullptr) listener_->OnEngineEvent(code, argument);
}

void mfi::Trace(std::string_view line) { trace_->WriteLine(line); }

void mfi::MoveTo(std::uint8_t step) {
  currentStep_ = step;
  RunStep();
}

}  // namespace t6
