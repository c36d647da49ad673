#pragma once

#include <string_view>

#include "core/model/params.h"

namespace t6 {

// Event codes of the engine's notifications, with the sub-codes of EV_STEP.
enum EngineEvent : int {
  EV_IDENTIFIED = 1,
  EV_BATTERY = 2,  // the argument is the battery in hundredths of a volt, as the card reported it
  EV_SERIAL = 3,
  EV_RECORDS = 4,
  EV_STEP = 8,
  EV_TRY_LISTEN = 9,
};

enum StepEvent : int {
  STEP_SENT = 1,
  STEP_PROGRESS = 2,
  STEP_UPDATE_OVER_SENT = 4,
  STEP_UPDATE_DONE = 5,
};

// Implemented by the engine's host. Calls are synchronous and come from inside the engine: on
// STEP_SENT the host writes the pending packet and clears it before returning.
class EngineListener {
 public:
  virtual void OnEngineEvent(int code, int argument) = 0;
  // A failure the user must see (a window shows it in a box titled "Error").
  virtual void OnEngineError(std::string_view text) = 0;
  // A record the card sent that fails its check, never kept; `text` as for OnEngineError.
  virtual void OnRecordRejected(RecordKind kind, std::string_view text) = 0;

 protected:
  ~EngineListener() = default;
};

}  // namespace t6
