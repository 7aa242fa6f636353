#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "model/Errors.h"

namespace Module1 {

// Options every document is loaded with: whitespace-only values are kept and no
// entity of a document type declaration is ever expanded.
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// First direct child whose name equals `name` without regard to case, or a null
// node. A null parent throws tesqa::NilObjectError.
pugi::xml_node FindByNodeName(pugi::xml_node parent, std::string_view name);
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

// The children of `parent` named `prefix` + a number from 0 to count - 1 in plain
// decimal digits (as FormatInteger writes it), found in one pass over the
// children: entry k is the first such child for number k, or a null node. Names
// are compared without regard to case, as FindByNodeName does, so a long list of
// numbered elements costs no more than its own length. A null parent throws
// tesqa::NilObjectError.
std::vector<pugi::xml_node> FindNumberedChildren(pugi::xml_node parent, std::string_view prefix,
                                                 int64_t count);
// The first child of `parent` named `prefix` + a number of `first` or more, in the
// same plain digits; a null node when there is none.
pugi::xml_node FindNumberedChildFrom(pugi::xml_node parent, std::string_view prefix, int64_t first);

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

// The text of the first child node of the element, which must exist and hold one
// (curve elements and "useLineSrce"): a missing one throws tesqa::NilObjectError.
std::string RequiredText(pugi::xml_node parent, std::string_view name);

}  // namespace Module1
