#pragma once

#include <QString>

#include <optional>

#include "panel/app/single_instance.h"

namespace t6::panel {

// A later start asks the running panel for its window on the session bus, handing on the
// activation token its launcher gave it (empty: none), which a Wayland desktop wants before it
// lets another program's window come to the front. Nullopt when no panel answers there (no session
// bus, the name not taken yet, or the panel serves none); otherwise its answer, naming the device
// it was started with when it tells it.
std::optional<SingleInstance::Answer> ActivateOverBus(const QString& activationToken);

}  // namespace t6::panel
