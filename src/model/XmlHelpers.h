#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "model/Errors.h"

namespace Module1 {

// Options every document is loaded with: every text node is kept, blanks
// included, so that a value broken by a comment or a processing instruction
// reads whole (ValueText), and no entity of a document type declaration is ever
// expanded.
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// The direct child whose name equals `name` without regard to case, or a null
// node. A second such child says the value twice: a tesqa::FormatError
// "<where> holds "<name>" twice" at the second one, where `where` names the
// parent (its quoted name when empty). A null parent throws
// tesqa::NilObjectError. Every lookup of the readers goes through it.
pugi::xml_node FindByNodeName(pugi::xml_node parent, std::string_view name,
                              std::string_view where = {});
// The text of a value element: all its text and CDATA joined, whatever comments
// or processing instructions break it. An element inside a value is a
// tesqa::FormatError "<what> holds the element <x> inside its value" at that
// element: joining around it would read a value the file does not hold.
std::string ValueText(pugi::xml_node element, std::string_view what);
// The found child's text by the number rule; 0 when missing or empty. A number
// that is not finite is a tesqa::FormatError that names the element.
double FindValueAtNodeName(pugi::xml_node parent, std::string_view name);
// `text` by the number rule; one that is not finite is a tesqa::FormatError
// "<what>: "<text>" is not a finite number" at the place of `node`.
double FiniteNumberAt(std::string_view text, std::string_view what, pugi::xml_node node);
// As FindValueAtNodeName and FiniteNumberAt, and a number more than `bound` either
// side of 0 is a tesqa::FormatError "<what>: "<text>" is out of range ...".
double FindBoundedValueAtNodeName(pugi::xml_node parent, std::string_view name, double bound);
double BoundedNumberAt(std::string_view text, std::string_view what, pugi::xml_node node,
                       double bound);
// A text from a file as a message shows it: long texts are cut at a UTF-8
// boundary, so that a damaged file cannot flood the message box.
std::string ShownFileText(std::string_view text);
// The found child's text unchanged; "" when missing or empty.
std::string FindStringAtNodeName(pugi::xml_node parent, std::string_view name);
// Appends <name>value</name> as the last child of `parent`; nothing when either
// the document or the parent is null.
void AddXMLNodeTo(pugi::xml_document* doc, pugi::xml_node parent, std::string_view name,
                  std::string_view value);
int64_t BooleanToInteger(bool value);

// The children of `parent` named `prefix` + a number from `first` to first +
// count - 1 in plain decimal digits (as FormatInteger writes it), found in one
// pass over the children: entry k is the child for number first + k, or a null
// node. Names are compared without regard to case, as FindByNodeName does, so a
// long list of numbered elements costs no more than its own length; a number
// given twice is refused as FindByNodeName refuses a name. A null parent throws
// tesqa::NilObjectError.
std::vector<pugi::xml_node> FindNumberedChildren(pugi::xml_node parent, std::string_view prefix,
                                                 int64_t first, int64_t count);
// The children of `parent` named `prefix` + a number of `first` or more, in the
// same plain digits, in document order; a number given twice is refused.
std::vector<pugi::xml_node> FindNumberedChildrenFrom(pugi::xml_node parent, std::string_view prefix,
                                                     int64_t first);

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

// The text of the element, which must exist and hold one ("useLineSrce"): a
// missing or empty one throws tesqa::NilObjectError.
std::string RequiredText(pugi::xml_node parent, std::string_view name);

}  // namespace Module1
