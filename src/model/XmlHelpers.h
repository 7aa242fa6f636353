#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace Module1 {

// Options every document is loaded with: whitespace-only values are kept and no
// entity of a document type declaration is ever expanded.
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// First direct child whose name equals `name` without regard to case, or a null
// node. A null parent throws tesqa::NilObjectError.
pugi::xml_node FindByNodeName(pugi::xml_node parent, std::string_view name);
// The found child's text by the number rule; 0 when missing or empty.
double FindValueAtNodeName(pugi::xml_node parent, std::string_view name);
// The found child's text unchanged; "" when missing or empty.
std::string FindStringAtNodeName(pugi::xml_node parent, std::string_view name);
// Appends <name>value</name> as the last child of `parent`; nothing when either
// the document or the parent is null.
void AddXMLNodeTo(pugi::xml_document* doc, pugi::xml_node parent, std::string_view name,
                  std::string_view value);
int64_t BooleanToInteger(bool value);

// The text of the first child node of the element, which must exist and hold one
// (curve elements and "useLineSrce"): a missing one throws tesqa::NilObjectError.
std::string RequiredText(pugi::xml_node parent, std::string_view name);

}  // namespace Module1
