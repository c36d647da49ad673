#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace t6::remote {

// What the guard looks at in a request, as it came.
struct Asked {
  std::string_view method;
  std::string_view path;
  std::string_view host;                   // the Host header
  std::optional<std::string_view> origin;  // the Origin header, when sent
  std::string_view address;                // the peer's address
};

// A refusal's status and why; status 0 lets the request through.
struct Verdict {
  int status = 0;
  std::string_view reason;
  bool Allowed() const { return status == 0; }
};

inline constexpr int kWrongTokensTaken = 20;
inline constexpr std::chrono::seconds kWrongTokenWindow{60};
inline constexpr std::chrono::seconds kRefusalTime{60};

// Every request passes the rules of one table in order before anything else reads it: an address
// refused after too many wrong tokens, a Host that is not the address bound (a name rebound to it
// by somebody's DNS), a path without the token, an Origin that is not the page's own (a page
// elsewhere posting through the user's browser; a POST must say where it comes from). Safe to
// call from the server's threads at once.
class Guard {
 public:
  using Clock = std::chrono::steady_clock;

  // `bound` is ADDR:PORT as the server listens.
  Guard(std::string token, std::string bound);

  Verdict Check(const Asked& asked, Clock::time_point now);

 private:
  struct Strikes {
    std::deque<Clock::time_point> wrong;
    Clock::time_point refusedUntil{};
  };
  struct Rule {
    int status;
    std::string_view reason;
    bool (Guard::*refuses)(const Asked&, Clock::time_point);
  };
  static const Rule kRules[];

  bool Refused(const Asked& asked, Clock::time_point now);
  bool ForeignHost(const Asked& asked, Clock::time_point now);
  bool WrongToken(const Asked& asked, Clock::time_point now);
  bool ForeignOrigin(const Asked& asked, Clock::time_point now);
  void Strike(std::string_view address, Clock::time_point now);
  void Forget(Clock::time_point now);

  std::string token_;
  std::string bound_;
  std::string origin_;
  std::mutex mutex_;
  std::map<std::string, Strikes, std::less<>> strikes_;
};

}  // namespace t6::remote
