// Feeds arbitrary bytes to the page-setup settings reader. Beyond crashes and
// sanitizer findings it checks what the printing code relies on: settings that
// are read have a real paper and margins that leave room on it, and writing
// them gives a text that reads back to the very same settings.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "printing/PrintSettings.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<tesqa::PrintSettings> s = tesqa::ParsePrintSettings(text);
  if (!s) return 0;
  Check(size <= tesqa::kMaxPrintSettingsText);
  Check(std::isfinite(s->paperWidth) && s->paperWidth > 0.0);
  Check(std::isfinite(s->paperHeight) && s->paperHeight > 0.0);
  const double width = s->landscape ? s->paperHeight : s->paperWidth;
  const double height = s->landscape ? s->paperWidth : s->paperHeight;
  Check(s->marginLeft >= 0.0 && s->marginRight >= 0.0 && s->marginLeft + s->marginRight < width);
  Check(s->marginTop >= 0.0 && s->marginBottom >= 0.0 && s->marginTop + s->marginBottom < height);
  Check(s->printer.find('\n') == std::string::npos && s->paper.find('\n') == std::string::npos);
  Check(tesqa::ParsePrintSettings(tesqa::FormatPrintSettings(*s)) == s);
  return 0;
}
