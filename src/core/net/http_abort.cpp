/*
 * Abort sets the flag before it takes the lock and wakes every attached multi handle, so a
 * transfer loop that rechecks Aborted on waking stops at once.
 */
#include "core/net/http_abort.h"

#include <curl/curl.h>

#include <algorithm>

namespace t6 {

void HttpAbort::Abort() {
  aborted_.store(true);
  std::lock_guard lock(mutex_);
  for (void* multi : active_) curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void HttpAbort::Attach(void* multiHandle) {
  std::lock_guard lock(mutex_);
  active_.push_back(multiHandle);
}

void HttpAbort::Detach(void* multiHandle) {
  std::lock_guard lock(mutex_);
  active_.erase(std::remove(active_.begin(), active_.end(), multiHandle), active_.end());
}

}  // namespace t6
