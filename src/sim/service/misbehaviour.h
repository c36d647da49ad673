#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

namespace t6::service {

// The three things the version service serves, each of which can be made to misbehave alone.
enum class Route {
  kCheck,     // POST /admin/appios
  kFirmware,  // GET of the firmware image
  kPage,      // GET of the panel's page document
};

enum class Fault {
  // On any route:
  kNotFound,  // 404 with an HTML page
  kNotJson,   // 200 with an HTML page
  kSlow,      // every answer held back for a while
  kGzip,      // the body gzip-compressed, with Content-Encoding: gzip
  kRedirect,  // sent on with 301, 302, 303, 307 or 308 to the same route under /moved
  // On the check's answer only:
  kWrongChecksum,     // the checksum off by one
  kStringFilesize,    // "filesize" as a string of digits
  kNegativeFilesize,  // "filesize" -1
  kArrayDescription,  // "description" as an array holding the text
  kHugeFilesize,      // "filesize" 98305, one more than the card takes
  // On the image's download only:
  kShortBody,           // one byte fewer than "filesize", with a Content-Length that says so
  kFirstDownloadShort,  // so the first download only, later ones whole
};

struct Misbehaviour {
  Fault fault;
  std::optional<Route> route;          // none: wherever the fault can be
  std::chrono::milliseconds delay{0};  // for kSlow
  int status = 0;                      // for kRedirect
};

// "not-found", "slow:250", "redirect:307@check": a fault's name, its time in ms for slow or its
// status for redirect, and for a fault of any route, where: check, firmware or page.
std::optional<Misbehaviour> ParseMisbehaviour(std::string_view text);

// The first of `fault` on `route`; nullptr without one.
const Misbehaviour* Find(std::span<const Misbehaviour> misbehaviours, Fault fault, Route route);
bool Applies(std::span<const Misbehaviour> misbehaviours, Fault fault, Route route);

}  // namespace t6::service
