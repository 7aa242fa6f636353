#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "model/Blanks.h"
#include "model/Errors.h"
#include "model/NumberText.h"

namespace Module1 {

// Options every document is loaded with: every text node is kept, blanks
// included, so that a value broken by a comment or a processing instruction
// reads whole (ValueTextOf), and no entity of a document type declaration is ever
// expanded.
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// The document's root element, or a null node when it has none. A document has
// one: a second root element is a tesqa::FormatError at it.
pugi::xml_node RootElement(const pugi::xml_document& doc);

// The text of a value element: all its text and CDATA joined, whatever comments
// or processing instructions break it. An element inside a value is a
// tesqa::FormatError "<what> holds the element <x> inside its value" at that
// element: joining around it would read a value the file does not hold.
// `what()`, the value's name, is called only for the refusal.
template <typename What>
std::string ValueTextOf(pugi::xml_node element, What&& what);
// The value of `element` (may be null), or nothing when it holds none: a missing
// element, one without text and one of only blanks are alike empty, whether a
// reader refuses an empty value or reads it as 0 or "". Refused as ValueTextOf.
template <typename What>
std::optional<std::string> ValueOf(pugi::xml_node element, What&& what);
// The number `text` holds in `unit` (tesqa::ReadFileNumber): a text that is no
// number in that unit is a tesqa::FormatError "<what>: "<text>" is not a number
// (...)" that says the unit, and one that is not finite "<what>: "<text>" is
// not a finite number", at the place of `node`.
double FiniteNumberAt(std::string_view text, std::string_view what, pugi::xml_node node,
                      tesqa::Unit unit);
// As FiniteNumberAt, and a number more than `bound` either side of 0 is a
// tesqa::FormatError "<what>: "<text>" is out of range ...".
double BoundedNumberAt(std::string_view text, std::string_view what, pugi::xml_node node,
                       double bound, tesqa::Unit unit);
// The Integer or Boolean `text` holds (tesqa::ReadWholeNumber): any other text
// is a tesqa::FormatError "<what>: "<text>" is not a whole number (...)", "...
// is not a finite number", or, beyond what an Int64 holds, "... is out of range
// (...)", at the place of `node`.
int64_t WholeNumberAt(std::string_view text, std::string_view what, pugi::xml_node node);
// As BoundedNumberAt and WholeNumberAt, `what()` called only for the refusal:
// the readers' names are made for a number that is refused, not for each one.
template <typename What>
double BoundedNumberOf(std::string_view text, What&& what, pugi::xml_node node, double bound,
                       tesqa::Unit unit) {
  if (const std::optional<double> value = tesqa::ReadBoundedNumber(text, bound, unit)) {
    return *value;
  }
  return BoundedNumberAt(text, what(), node, bound, unit);
}
template <typename What>
int64_t WholeNumberOf(std::string_view text, What&& what, pugi::xml_node node) {
  if (const std::optional<int64_t> value = tesqa::ReadWholeNumber(text)) return *value;
  return WholeNumberAt(text, what(), node);
}
// A text from a file as a message shows it: without the blanks around it, every
// character that shows nothing (a control character, a blank other than " ", a
// zero-width one) or that XML does not allow (U+FFFE, U+FFFF) written as
// <U+XXXX>, and a byte that is no UTF-8 character as <0xXX>, so that no message
// quotes what looks empty or like another text; a text of only blanks shows
// them all. Long texts are cut at a UTF-8 boundary, so that a damaged file
// cannot flood the message box.
std::string ShownFileText(std::string_view text);
// As ShownFileText, for a text that should be a number or a date: every
// character outside printable ASCII is written as <U+XXXX> too, so that a
// look-alike (a minus sign for a hyphen, a full-width digit) is never taken for
// what it looks like in a message that refuses it.
std::string ShownNumberText(std::string_view text);
// The character `code` as a message shows it: <U+XXXX>.
std::string ShownCharacter(char32_t code);
// Whether XML allows the character `code` in a document: tab, line feed,
// carriage return and every character from U+0020 on but the surrogates,
// U+FFFE and U+FFFF.
constexpr bool IsXmlCharacter(uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}
// Appends <name>value</name> as the last child of `parent`; nothing when either
// the document or the parent is null.
void AddXMLNodeTo(pugi::xml_document* doc, pugi::xml_node parent, std::string_view name,
                  std::string_view value);
int64_t BooleanToInteger(bool value);

// `error` marked with the place of `node` in its document, so that the message
// can give the line.
template <typename E>
E AtNode(E error, pugi::xml_node node) {
  if (node) error.SetOffset(node.offset_debug());
  return error;
}

// Runs `read`; a tesqa::Error that does not know its place yet is marked with
// the place of `node`.
template <typename Read>
void ReadAt(pugi::xml_node node, Read&& read) {
  try {
    read();
  } catch (tesqa::Error& e) {
    if (e.Offset() < 0 && node) e.SetOffset(node.offset_debug());
    throw;
  }
}

template <typename What>
std::string ValueTextOf(pugi::xml_node element, What&& what) {
  auto isText = [](pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
  };
  const pugi::xml_node first = element.first_child();
  if (first && !first.next_sibling() && isText(first)) return first.value();
  std::string text;
  for (pugi::xml_node child = first; child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) {
      throw AtNode(tesqa::FormatError(std::string(what()) + " holds the element <" +
                                      ShownFileText(child.name()) + "> inside its value"),
                   child);
    }
    if (isText(child)) text += child.value();  // a comment's text is none of the value's
  }
  return text;
}

template <typename What>
std::optional<std::string> ValueOf(pugi::xml_node element, What&& what) {
  if (!element || !element.first_child()) return std::nullopt;
  std::string text = ValueTextOf(element, what);
  if (tesqa::IsBlank(text)) return std::nullopt;
  return text;
}

}  // namespace Module1
