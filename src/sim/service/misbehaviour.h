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
  kCutBody,   // the whole length announced, the connection closed after half the body
  kSlow,      // every answer held back for a while
  kSilent,    // never answered, the connection left open
  kTrickle,   // the body sent one byte at a time, a pause before each, the whole body repeated for ever
  kEndless,   // the body repeated for ever at full speed, a gigabyte announced
  kGzip,      // the body gzip-compressed, with Content-Encoding: gzip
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
  std::chrono::milliseconds delay{0};  // for kSlow, and kTrickle's pause before each byte
};

// "not-found", "slow:250", "gzip@firmware": a fault's name, its time in ms for slow and trickle, and for a
// fault of any route, where: check, firmware or page.
std::optional<Misbehaviour> ParseMisbehaviour(std::string_view text);

bool Applies(std::span<const Misbehaviour> misbehaviours, Fault fault, Route route);

// The longest time of a timed fault (slow, trickle) on `route`; 0 without one.
std::chrono::milliseconds LongestTime(std::span<const Misbehaviour> misbehaviours, Fault fault, Route route);

}  // namespace t6::service
