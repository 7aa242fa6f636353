#include "model/XmlHelpers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "model/Errors.h"
#include "model/NumberText.h"

namespace Module1 {

double BoundedNumberAt(std::string_view text, std::string_view what, pugi::xml_node node,
                       double bound) {
  const double value = FiniteNumberAt(text, what, node);
  if (tesqa::WithinBound(value, bound)) return value;
  throw AtNode(tesqa::FormatError(std::string(what) + ": \"" + ShownFileText(text) + "\" " +
                                  tesqa::OutOfRangeText(bound)),
               node);
}

double FiniteNumberAt(std::string_view text, std::string_view what, pugi::xml_node node) {
  if (const std::optional<double> value = tesqa::ReadFiniteNumber(text)) return *value;
  throw AtNode(tesqa::FormatError(std::string(what) + ": \"" + ShownFileText(text) +
                                  "\" is not a finite number"),
               node);
}

std::string ShownFileText(std::string_view text) {
  constexpr size_t kShown = 60;
  if (text.size() <= kShown) return std::string(text);
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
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
