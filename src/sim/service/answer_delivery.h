#pragma once

#include <httplib.h>

#include "sim/service/http_message.h"
#include "sim/service/server_connection.h"
#include "sim/service/stop_signal.h"

namespace t6::service {

// Puts `answer` into cpp-httplib's response, its misbehaviours included: an answer held back
// waits here for its time or the stop, and a body cut short or without end goes out through a
// content provider, whose refusal to go on makes the library close the connection.
void DeliverAnswer(const Response& answer, httplib::Response& out, ServerConnection& connection,
                   const StopSignal& stop);

}  // namespace t6::service
