#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/sim_process.h"

namespace t6::test {

// What a t6ctl run left: its exit status and everything it wrote.
struct CtlRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// `program` run to its end, as t6ctl or a shell that starts it.
inline CtlRun RunToEnd(const char* program, const std::vector<std::string>& arguments) {
  ChildProcess child(program, arguments);
  CtlRun run;
  run.status = child.WaitForExit().value_or(-1);
  run.output = child.Output();
  run.errors = child.ErrorText();
  return run;
}

// t6ctl as a test runs it against its card: given the card's address and a five-second timeout,
// and waited for to its end.
class CtlRunner {
 public:
  virtual ~CtlRunner() = default;

  std::unique_ptr<ChildProcess> StartCtl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device", CtlDevice(), "--timeout", "5"});
    return std::make_unique<ChildProcess>(T6CTL_PATH, arguments);
  }

  CtlRun Finish(ChildProcess& ctl) {
    CtlRun run;
    run.status = WaitForEnd(ctl).value_or(-1);
    run.output = ctl.Output();
    run.errors = ctl.ErrorText();
    return run;
  }

  CtlRun Ctl(std::vector<std::string> arguments) { return Finish(*StartCtl(std::move(arguments))); }

 protected:
  virtual std::string CtlDevice() const = 0;
  // The exit status, none when t6ctl did not end within the hang limit. A test that runs the
  // panel itself waits running the event loop that t6ctl reaches the panel through.
  virtual std::optional<int> WaitForEnd(ChildProcess& ctl) { return ctl.WaitForExit(); }
};

}  // namespace t6::test
