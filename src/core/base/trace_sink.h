#pragma once

#include <cstdio>
#include <string_view>

namespace t6 {

// Receives diagnostic lines (of the engine, the transport, the HTTP client), one call per line,
// without the line feed.
class TraceSink {
 public:
  virtual void WriteLine(std::string_view line) = 0;

 protected:
  ~TraceSink() = default;
};

// Writes each line whole with its line feed and flushes at once, so that a log in a file or a
// pipe follows the program live.
class StreamTraceSink final : public TraceSink {
 public:
  explicit StreamTraceSink(std::FILE* stream) : stream_(stream) {}
  void WriteLine(std::string_view line) override;

 private:
  std::FILE* stream_;
};

TraceSink& StandardOutputTrace();
TraceSink& StandardErrorTrace();

}  // namespace t6
