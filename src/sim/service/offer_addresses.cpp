#include "sim/service/offer_addresses.h"

namespace t6::service {

std::string FirmwarePath(std::string_view version) { return "/firmware/t6-" + std::string(version) + ".bin"; }

std::string PagePath(std::string_view version) { return "/panel/t6-panel-" + std::string(version) + ".txt"; }

std::string LocalUrl(std::uint16_t port, std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

std::string PageDocument(std::string_view pageUrl) { return "download: <" + std::string(pageUrl) + "> thanks"; }

}  // namespace t6::service
