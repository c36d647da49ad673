/*
 * Converts GBK text to UTF-8 through iconv, opening one conversion descriptor per call.
 * Converter::Convert feeds iconv through a 256-byte buffer, appending each filled part to the
 * output. GbkToUtf8 appends a replacement character at each byte where conversion stops, skips
 * that byte and resumes. When iconv_open fails, the input comes back unconverted.
 */
#include "core/base/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace t6 {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

class Converter {
 public:
  Converter() : handle_(iconv_open("UTF-8", "GBK")) {}
  ~Converter() {
    if (Valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; returns false on bytes that are no character, leaving `in` at them.
  bool Convert(const char*& in, std::size_t& inLeft, std::string& out) {
    char buffer[256];
    while (inLeft > 0) {
      char* outPointer = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(handle_, const_cast<char**>(&in), &inLeft, &outPointer, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPointer - buffer));
      if (result != static_cast<std::size_t>(-1)) continue;
      // E2BIG only means the buffer filled, so the loop drains it and goes on; any other error
      // stops at the bytes that could not be converted.
      if (errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t handle_;
};

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  Converter converter;
  if (!converter.Valid()) return std::string(gbk);
  std::string utf8;
  const char* in = gbk.data();
  std::size_t inLeft = gbk.size();
  while (!converter.Convert(in, inLeft, utf8)) {
    utf8.append(kReplacement);
    // Skipping one byte per failure ensures each retry makes progress, so the loop ends.
    ++in;
    --inLeft;
  }
  return utf8;
}

void AnsiToUtf8(std::string& text) {
  // Everything from the first zero byte on is dropped; with no zero, npos keeps the whole text.
  const auto end = text.find('\0');
  text = GbkToUtf8(std::string_view(text).substr(0, end));
}

}  // namespace t6
