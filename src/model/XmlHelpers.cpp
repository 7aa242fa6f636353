#include "model/XmlHelpers.h"

#include <optional>
#include <string>

#include "model/Errors.h"
#include "model/NumberText.h"
#include "model/TextCompare.h"

namespace Module1 {
namespace {

void RequireParent(pugi::xml_node parent, std::string_view name) {
  if (!parent) {
    throw tesqa::NilObjectError("no element to look up \"" + std::string(name) + "\" in");
  }
}

}  // namespace

pugi::xml_node FindByNodeName(pugi::xml_node parent, std::string_view name) {
  RequireParent(parent, name);
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (tesqa::EqualsIgnoreCase(child.name(), name)) return child;
  }
  return {};
}

namespace {

std::string ElementOf(std::string_view name, pugi::xml_node parent) {
  return "\"" + std::string(name) + "\" of \"" + parent.name() + "\"";
}

}  // namespace

double FindValueAtNodeName(pugi::xml_node parent, std::string_view name) {
  const pugi::xml_node found = FindByNodeName(parent, name);
  if (!found || !found.first_child()) return 0.0;
  return FiniteNumberAt(found.first_child().value(), ElementOf(name, parent), found);
}

double FindBoundedValueAtNodeName(pugi::xml_node parent, std::string_view name, double bound) {
  const pugi::xml_node found = FindByNodeName(parent, name);
  if (!found || !found.first_child()) return 0.0;
  return BoundedNumberAt(found.first_child().value(), ElementOf(name, parent), found, bound);
}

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

std::string FindStringAtNodeName(pugi::xml_node parent, std::string_view name) {
  const pugi::xml_node found = FindByNodeName(parent, name);
  if (!found || !found.first_child()) return {};
  return found.first_child().value();
}

namespace {

// The number after `prefix` in `name` when it is written in plain decimal digits
// (as FormatInteger writes it), the prefix compared without regard to case.
std::optional<int64_t> NumberAfter(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() ||
      !tesqa::EqualsIgnoreCase(name.substr(0, prefix.size()), prefix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(prefix.size());
  if (digits.size() > 18 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

std::vector<pugi::xml_node> FindNumberedChildren(pugi::xml_node parent, std::string_view prefix,
                                                 int64_t count) {
  RequireParent(parent, prefix);
  std::vector<pugi::xml_node> found(count > 0 ? static_cast<size_t>(count) : 0);
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    const std::optional<int64_t> number = NumberAfter(child.name(), prefix);
    if (!number || *number >= count) continue;
    pugi::xml_node& slot = found[static_cast<size_t>(*number)];
    if (!slot) slot = child;
  }
  return found;
}

pugi::xml_node FindNumberedChildFrom(pugi::xml_node parent, std::string_view prefix,
                                     int64_t first) {
  RequireParent(parent, prefix);
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    const std::optional<int64_t> number = NumberAfter(child.name(), prefix);
    if (number && *number >= first) return child;
  }
  return {};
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

std::string RequiredText(pugi::xml_node parent, std::string_view name) {
  const pugi::xml_node found = FindByNodeName(parent, name);
  if (!found || !found.first_child()) {
    throw tesqa::NilObjectError("element \"" + std::string(name) + "\" is missing or empty in \"" +
                                parent.name() + "\"");
  }
  return found.first_child().value();
}

}  // namespace Module1
