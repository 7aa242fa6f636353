#include "model/XmlHelpers.h"

#include <algorithm>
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

[[noreturn]] void ThrowTwice(pugi::xml_node parent, std::string_view where, std::string_view name,
                             pugi::xml_node second) {
  const std::string parentText =
      where.empty() ? "\"" + ShownFileText(parent.name()) + "\"" : std::string(where);
  throw AtNode(tesqa::FormatError(parentText + " holds \"" + std::string(name) + "\" twice"),
               second);
}

std::string ElementOf(std::string_view name, pugi::xml_node parent) {
  return "\"" + std::string(name) + "\" of \"" + parent.name() + "\"";
}

}  // namespace

pugi::xml_node FindByNodeName(pugi::xml_node parent, std::string_view name,
                              std::string_view where) {
  RequireParent(parent, name);
  pugi::xml_node found;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (!tesqa::EqualsIgnoreCase(child.name(), name)) continue;
    if (found) ThrowTwice(parent, where, name, child);
    found = child;
  }
  return found;
}

std::string ValueText(pugi::xml_node element, std::string_view what) {
  auto isText = [](pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
  };
  const pugi::xml_node first = element.first_child();
  if (first && !first.next_sibling() && isText(first)) return first.value();
  std::string text;
  for (pugi::xml_node child = first; child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) {
      throw AtNode(tesqa::FormatError(std::string(what) + " holds the element <" +
                                      ShownFileText(child.name()) + "> inside its value"),
                   child);
    }
    if (isText(child)) text += child.value();  // a comment's text is none of the value's
  }
  return text;
}

double FindValueAtNodeName(pugi::xml_node parent, std::string_view name) {
  const pugi::xml_node found = FindByNodeName(parent, name);
  if (!found || !found.first_child()) return 0.0;
  const std::string what = ElementOf(name, parent);
  return FiniteNumberAt(ValueText(found, what), what, found);
}

double FindBoundedValueAtNodeName(pugi::xml_node parent, std::string_view name, double bound) {
  const pugi::xml_node found = FindByNodeName(parent, name);
  if (!found || !found.first_child()) return 0.0;
  const std::string what = ElementOf(name, parent);
  return BoundedNumberAt(ValueText(found, what), what, found, bound);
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
  return ValueText(found, ElementOf(name, parent));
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
                                                 int64_t first, int64_t count) {
  RequireParent(parent, prefix);
  std::vector<pugi::xml_node> found(count > 0 ? static_cast<size_t>(count) : 0);
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    const std::optional<int64_t> number = NumberAfter(child.name(), prefix);
    if (!number || *number < first || *number - first >= count) continue;
    pugi::xml_node& slot = found[static_cast<size_t>(*number - first)];
    if (slot) ThrowTwice(parent, {}, std::string(prefix) + tesqa::FormatInteger(*number), child);
    slot = child;
  }
  return found;
}

std::vector<pugi::xml_node> FindNumberedChildrenFrom(pugi::xml_node parent, std::string_view prefix,
                                                     int64_t first) {
  RequireParent(parent, prefix);
  // Numbered in document order, then sorted by number: a number given twice
  // lies next to itself, in document order.
  struct Numbered {
    int64_t number;
    size_t order;
    pugi::xml_node node;
  };
  std::vector<Numbered> numbered;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    const std::optional<int64_t> number = NumberAfter(child.name(), prefix);
    if (number && *number >= first) numbered.push_back({*number, numbered.size(), child});
  }
  std::vector<pugi::xml_node> found;
  found.reserve(numbered.size());
  for (const Numbered& n : numbered) found.push_back(n.node);
  std::sort(numbered.begin(), numbered.end(), [](const Numbered& a, const Numbered& b) {
    return a.number != b.number ? a.number < b.number : a.order < b.order;
  });
  // Of several numbers given twice, the second that comes first in the document.
  const Numbered* second = nullptr;
  for (size_t k = 1; k < numbered.size(); ++k) {
    if (numbered[k].number == numbered[k - 1].number &&
        (second == nullptr || numbered[k].order < second->order)) {
      second = &numbered[k];
    }
  }
  if (second != nullptr) {
    ThrowTwice(parent, {}, std::string(prefix) + tesqa::FormatInteger(second->number),
               second->node);
  }
  return found;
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
  return ValueText(found, ElementOf(name, parent));
}

}  // namespace Module1
