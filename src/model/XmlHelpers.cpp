#include "model/XmlHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Blanks.h"
#include "model/Errors.h"
#include "model/NumberText.h"
#include "model/Utf8.h"

namespace Module1 {

namespace {

std::string Refusal(std::string_view text, std::string_view what, const char* fault) {
  return std::string(what) + ": \"" + ShownNumberText(text) + "\" " + fault;
}

// How a refusal asks for a number in `unit`.
std::string NumberHint(tesqa::Unit unit) {
  constexpr std::string_view kOne = "(write one number, with \".\" for a decimal point, ";
  const tesqa::UnitWords& unitWords = tesqa::WordsOf(unit);
  if (unitWords.name.empty()) return "is not a number " + std::string(kOne) + "and no unit)";
  size_t count = 0;
  for (const std::string_view word : unitWords.words) count += !word.empty();
  std::string words;
  for (size_t k = 0; k < count; ++k) {
    if (k > 0) words += k + 1 == count ? " or " : ", ";
    words += "\"" + std::string(unitWords.words[k]) + "\"";
  }
  return "is not a number in " + std::string(unitWords.name) + " " + std::string(kOne) +
         "optionally followed by " + words + ")";
}

}  // namespace

double BoundedNumberAt(std::string_view text, std::string_view what, pugi::xml_node node,
                       double bound, tesqa::Unit unit) {
  const double value = FiniteNumberAt(text, what, node, unit);
  if (tesqa::WithinBound(value, bound)) return value;
  throw AtNode(tesqa::FormatError(Refusal(text, what, tesqa::OutOfRangeText(bound).c_str())), node);
}

double FiniteNumberAt(std::string_view text, std::string_view what, pugi::xml_node node,
                      tesqa::Unit unit) {
  const std::optional<double> number = tesqa::ReadFileNumber(text, unit);
  if (number && std::isfinite(*number)) return *number;
  const std::string fault =
      number || tesqa::NamesNonFinite(text) ? "is not a finite number" : NumberHint(unit);
  throw AtNode(tesqa::FormatError(Refusal(text, what, fault.c_str())), node);
}

int64_t WholeNumberAt(std::string_view text, std::string_view what, pugi::xml_node node) {
  if (const std::optional<int64_t> value = tesqa::ReadWholeNumber(text)) return *value;
  const std::optional<double> number = tesqa::ReadFileNumber(text);
  std::string fault = "is not a whole number (write one number without a fraction, and no unit)";
  if ((number && !std::isfinite(*number)) || tesqa::NamesNonFinite(text)) {
    fault = "is not a finite number";
  } else if (number && *number == std::floor(*number)) {
    fault = "is out of range (more than " + tesqa::FormatInteger(tesqa::kMostWhole) +
            ", or less than " + tesqa::FormatInteger(tesqa::kLeastWhole) + ")";
  }
  throw AtNode(tesqa::FormatError(Refusal(text, what, fault.c_str())), node);
}

namespace {

// The characters a text shows nothing of, or nothing that tells them from a
// blank, besides the blanks and the control characters: Unicode's default
// ignorable ones (the zero-width space and joiners, the byte order mark, the
// soft hyphen, the marks that turn the direction of a text).
constexpr std::pair<char32_t, char32_t> kIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Whether a message spells the character `code`, of UTF-8 `bytes`, out: one that
// shows nothing or XML does not allow, a blank other than " " (any blank when
// `spaces`).
bool SpelledOut(char32_t code, std::string_view bytes, bool spaces) {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || !IsXmlCharacter(code)) return true;
  if (tesqa::IsBlank(bytes)) return code != U' ' || spaces;
  return std::any_of(std::begin(kIgnorable), std::end(kIgnorable), [code](const auto& range) {
    return code >= range.first && code <= range.second;
  });
}

// `text` with each character SpelledOut written as <U+XXXX>, and every other one
// outside ASCII too when `ascii`; a byte that is no character as <0xXX>.
std::string SpellOut(std::string_view text, bool spaces, bool ascii) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    char32_t code = 0;
    const size_t size = tesqa::DecodeUtf8(text, code);
    if (size == 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "<0x%02X>", static_cast<unsigned char>(text.front()));
      shown += byte;
      text.remove_prefix(1);
      continue;
    }
    const std::string_view bytes = text.substr(0, size);
    if ((ascii && code > 0x7E) || SpelledOut(code, bytes, spaces)) {
      shown += ShownCharacter(code);
    } else {
      shown += bytes;
    }
    text.remove_prefix(size);
  }
  return shown;
}

// `text` as a message quotes it (ShownFileText, ShownNumberText): without the
// blanks around it, cut short, spelled out.
std::string Quoted(std::string_view text, bool ascii) {
  constexpr size_t kShown = 60;
  // The blanks around a value are none of it; a text of only blanks shows them all.
  std::string_view value = tesqa::WithoutBlanks(text);
  const bool blank = value.empty();
  if (blank) value = text;
  const std::string_view kept = tesqa::TruncateUtf8(value, kShown);
  return SpellOut(kept, blank, ascii) + (kept.size() < value.size() ? "..." : "");
}

}  // namespace

std::string ShownFileText(std::string_view text) {
  return Quoted(text, false);
}

std::string ShownNumberText(std::string_view text) {
  return Quoted(text, true);
}

std::string ShownCharacter(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(code));
  return text;
}

void AddXMLNodeTo(pugi::xml_document* doc, pugi::xml_node parent, std::string_view name,
                  std::string_view value) {
  if (doc == nullptr || !parent) return;
  pugi::xml_node element = parent.append_child(std::string(name).c_str());
  element.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
}

int64_t BooleanToInteger(bool value) {
  return value ? 1 : 0;
}

pugi::xml_node RootElement(const pugi::xml_document& doc) {
  pugi::xml_node root;
  for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (root) {
      throw AtNode(tesqa::FormatError("the document holds a second root element \"" +
                                      ShownFileText(child.name()) + "\""),
                   child);
    }
    root = child;
  }
  return root;
}

}  // namespace Module1
