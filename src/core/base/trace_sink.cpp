/*
 * Implements the stream sink and the two process-wide sinks for standard output and standard
 * error, each made once on first use.
 */
#include "core/base/trace_sink.h"

#include <string>

namespace t6 {

void StreamTraceSink::WriteLine(std::string_view line) {
  // The line and its feed are joined first, so both go out in a single fwrite call.
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole.push_back('\n');
  std::fwrite(whole.data(), 1, whole.size(), stream_);
  std::fflush(stream_);
}

TraceSink& StandardOutputTrace() {
  static StreamTraceSink sink(stdout);
  return sink;
}

TraceSink& StandardErrorTrace() {
  static StreamTraceSink sink(stderr);
  return sink;
}

}  // namespace t6
