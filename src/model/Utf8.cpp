#include "model/Utf8.h"

namespace tesqa {
namespace {

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view TruncateUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t cut = maxBytes;
  // A UTF-8 sequence is at most four bytes: never back off further than that,
  // so that bytes which are not UTF-8 at all still keep their length.
  for (int back = 0; back < 3 && cut > 0 && IsContinuationByte(text[cut]); ++back) --cut;
  if (IsContinuationByte(text[cut])) cut = maxBytes;
  return text.substr(0, cut);
}

}  // namespace tesqa
