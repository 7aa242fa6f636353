#include "model/XmlHelpers.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

namespace {

// The number in the found child `found` (may be null) named `name` of `parent`:
// 0 when missing or empty, and a number that is not finite or lies beyond
// `bound` refused. The message's names are made only for a refusal.
double NumberOf(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                std::optional<double> bound) {
  if (!found || !found.first_child()) return 0.0;
  auto what = [&] { return ElementOf(name, parent); };
  const std::string text = ValueTextOf(found, what);
  return bound ? BoundedNumberOf(text, what, found, *bound) : FiniteNumberOf(text, what, found);
}

std::string StringOf(pugi::xml_node found, std::string_view name, pugi::xml_node parent) {
  if (!found || !found.first_child()) return {};
  return ValueTextOf(found, [&] { return ElementOf(name, parent); });
}

std::string RequiredTextOf(pugi::xml_node found, std::string_view name, pugi::xml_node parent) {
  if (!found || !found.first_child()) {
    throw tesqa::NilObjectError("element \"" + std::string(name) + "\" is missing or empty in \"" +
                                parent.name() + "\"");
  }
  return ValueTextOf(found, [&] { return ElementOf(name, parent); });
}

// A key of a name that two names equal without regard to case share: its length
// and its first and last letters, folded. Names of one element rarely share it.
uint32_t KeyOf(std::string_view name) {
  if (name.empty()) return 0;
  auto fold = [](char c) {
    return static_cast<uint32_t>(static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  };
  return (static_cast<uint32_t>(std::min<size_t>(name.size(), 0xFFFF))) |
         (fold(name.front()) << 16) | (fold(name.back()) << 24);
}

}  // namespace

std::string ValueText(pugi::xml_node element, std::string_view what) {
  return ValueTextOf(element, [what] { return what; });
}

double FindValueAtNodeName(pugi::xml_node parent, std::string_view name) {
  return NumberOf(FindByNodeName(parent, name), name, parent, std::nullopt);
}

double FindValueAtNodeName(const Children& children, std::string_view name) {
  return NumberOf(children[name], name, children.Parent(), std::nullopt);
}

double FindBoundedValueAtNodeName(const Children& children, std::string_view name, double bound) {
  return NumberOf(children[name], name, children.Parent(), bound);
}

double FindBoundedValueAtNodeName(pugi::xml_node parent, std::string_view name, double bound) {
  return NumberOf(FindByNodeName(parent, name), name, parent, bound);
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
  return StringOf(FindByNodeName(parent, name), name, parent);
}

std::string FindStringAtNodeName(const Children& children, std::string_view name) {
  return StringOf(children[name], name, children.Parent());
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
  const ChildNames numbered({}, prefix);
  return Children(parent, numbered).Numbered(first, count);
}

std::vector<pugi::xml_node> FindNumberedChildrenFrom(pugi::xml_node parent, std::string_view prefix,
                                                     int64_t first) {
  RequireParent(parent, prefix);
  const ChildNames numbered({}, prefix);
  return Children(parent, numbered).NumberedFrom(first);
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
  return RequiredTextOf(FindByNodeName(parent, name), name, parent);
}

std::string RequiredText(const Children& children, std::string_view name) {
  return RequiredTextOf(children[name], name, children.Parent());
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

ChildNames::ChildNames(std::initializer_list<std::string_view> names,
                       std::string_view numberedPrefix)
    : ChildNames(std::vector<std::string_view>(names), numberedPrefix) {}

ChildNames::ChildNames(const std::vector<std::string_view>& names, std::string_view numberedPrefix)
    : names_(names), prefix_(numberedPrefix) {
  if (names_.size() > kMaxNames) throw std::logic_error("too many names for one element");
  for (const std::string_view name : names_) keys_.push_back(KeyOf(name));
}

Children::Children(pugi::xml_node parent, const ChildNames& names, std::string_view where)
    : parent_(parent), names_(names), where_(where) {
  const size_t count = names.names_.size();
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    const uint32_t key = KeyOf(name);
    size_t k = 0;
    while (k < count &&
           (names.keys_[k] != key || !tesqa::EqualsIgnoreCase(name, names.names_[k]))) {
      ++k;
    }
    if (k < count) {
      if (found_[k]) Twice(names.names_[k], child);
      found_[k] = child;
    } else if (!names.prefix_.empty()) {
      if (const std::optional<int64_t> number = NumberAfter(name, names.prefix_)) {
        numbered_.push_back({*number, child});
      }
    }
  }
}

void Children::Twice(std::string_view name, pugi::xml_node second) const {
  ThrowTwice(parent_, where_, name, second);
}

pugi::xml_node Children::operator[](std::string_view name) const {
  const std::vector<std::string_view>& names = names_.names_;
  for (size_t i = 0, k = next_; i < names.size(); ++i, ++k) {
    if (k == names.size()) k = 0;
    if (names[k] != name) continue;
    next_ = k + 1;
    return found_[k];
  }
  throw std::logic_error("\"" + std::string(name) + "\" is not among the names read");
}

std::vector<pugi::xml_node> Children::Numbered(int64_t first, int64_t count) const {
  std::vector<pugi::xml_node> found(count > 0 ? static_cast<size_t>(count) : 0);
  for (const NumberedChild& child : numbered_) {
    if (child.number < first || child.number - first >= count) continue;
    pugi::xml_node& slot = found[static_cast<size_t>(child.number - first)];
    if (slot) Twice(std::string(names_.prefix_) + tesqa::FormatInteger(child.number), child.node);
    slot = child.node;
  }
  return found;
}

std::vector<pugi::xml_node> Children::NumberedFrom(int64_t first) const {
  // Numbered in document order, then sorted by number: a number given twice
  // lies next to itself, in document order.
  struct Numbered {
    int64_t number;
    size_t order;
    pugi::xml_node node;
  };
  std::vector<Numbered> numbered;
  for (const NumberedChild& child : numbered_) {
    if (child.number >= first) numbered.push_back({child.number, numbered.size(), child.node});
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
    Twice(std::string(names_.prefix_) + tesqa::FormatInteger(second->number), second->node);
  }
  return found;
}

}  // namespace Module1
