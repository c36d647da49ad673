#pragma once

#include <memory>

#include "core/hid/hid_device.h"

namespace t6 {

// A backend's open: the backend when `result` says kOpened, else null.
struct OpenedBackend {
  std::unique_ptr<HidBackend> backend;
  OpenResult result;
};

}  // namespace t6
