#include "sim/program/gbk_text.h"

#include <iconv.h>

#include <memory>
#include <type_traits>

namespace t6::cardsim {

namespace {

struct IconvClose {
  void operator()(std::remove_pointer_t<iconv_t>* handle) const { iconv_close(handle); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

}  // namespace

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  const iconv_t opened = iconv_open("GBK", "UTF-8");
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const IconvHandle handle(opened);
  // No character takes more bytes in GBK than in UTF-8, so one call converts it all or fails.
  std::string gbk(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* out = gbk.data();
  std::size_t outLeft = gbk.size();
  if (iconv(handle.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  gbk.resize(gbk.size() - outLeft);
  return gbk;
}

}  // namespace t6::cardsim
