/*
 * Compresses a whole buffer in a single deflate call. The output is sized by deflateBound first,
 * so Z_FINISH can end the stream in one pass. The stream is freed before the result is checked.
 * ZLIB_CONST, defined before zlib.h, lets next_in take the view's const bytes.
 */
#define ZLIB_CONST
#include "sim/service/gzip.h"

#include <zlib.h>

#include <limits>

namespace t6::service {

namespace {

// Window bits 15 plus 16 make deflate write a gzip header and trailer instead of zlib's.
constexpr int kGzipWindowBits = 15 + 16;
// Eight is zlib's default memory level.
constexpr int kMemoryLevel = 8;

}  // namespace

std::optional<std::string> Gzip(std::string_view data) {
  // Halving the uInt limit leaves room for deflateBound, which exceeds the input size, to fit
  // avail_out too.
  if (data.size() > std::numeric_limits<uInt>::max() / 2) return std::nullopt;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<const Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // The output is trimmed to the bytes deflate wrote.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace t6::service
