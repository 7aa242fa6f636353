/*
 * Finds, in one pass over an element's children, those named in a fixed list (matched by a
 * precomputed key, then by name without regard to case) and those named by a prefix and a number.
 * Numbered children are then picked out by a range of numbers or from a first number, and a number
 * given twice is refused. The value readers turn a found child's text into a number, an integer or
 * a string, and name that child in their messages.
 */
#include "model/XmlChildren.h"

#include <algorithm>
#include <optional>
#include <string>

#include "model/Errors.h"
#include "model/NumberText.h"
#include "model/XmlHelpers.h"

namespace Module1::detail {
namespace {

// How messages name `parent`: as `where` says, or by its quoted name.
std::string ParentText(pugi::xml_node parent, std::string_view where) {
  // An empty `where` means the parent is named by its quoted name, e.g. "\"run\""; otherwise
  // `where` is used exactly as given.
  return where.empty() ? "\"" + ShownFileText(parent.name()) + "\"" : std::string(where);
}

// How messages name the child `name` of `parent`.
std::string ChildText(std::string_view name, pugi::xml_node parent, std::string_view where) {
  // For example, "hdr" under <run> reads "\"hdr\" of \"run\"" when `where` is empty, and "\"hdr\"
  // in the header" when `where` is "the header".
  const std::string quoted = "\"" + std::string(name) + "\"";
  return where.empty() ? quoted + " of " + ParentText(parent, where)
                       : quoted + " in " + std::string(where);
}

[[noreturn]] void ThrowTwice(pugi::xml_node parent, std::string_view where, std::string_view name,
                             pugi::xml_node second) {
  // The error is placed at `second`, the repeated child, so its offset points at the later copy
  // rather than at the first.
  throw AtNode(
      tesqa::FormatError(ParentText(parent, where) + " holds \"" + std::string(name) + "\" twice"),
      second);
}

// The number after `prefix` in `name` when it is written in plain decimal digits
// (as FormatInteger writes it), the prefix compared without regard to case.
std::optional<int64_t> NumberAfter(std::string_view name, std::string_view prefix) {
  // The name must be longer than the prefix, so at least one digit follows it.
  if (name.size() <= prefix.size() ||
      !tesqa::EqualsIgnoreCase(name.substr(0, prefix.size()), prefix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(prefix.size());
  // At most 18 digits keeps the value below 10^18, within int64_t. A leading zero is refused so
  // that each number has one spelling: "item07" is not taken, while "item0" is.
  if (digits.size() > 18 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

void FindChildren(pugi::xml_node parent, std::span<const std::string_view> names,
                  std::span<const uint32_t> keys, std::string_view numberedPrefix,
                  std::span<pugi::xml_node> found, std::vector<NumberedChild>& numbered,
                  std::string_view where) {
  const size_t count = names.size();
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    const uint32_t key = NameKey(name);
    size_t k = 0;
    while (k < count && (keys[k] != key || !tesqa::EqualsIgnoreCase(name, names[k]))) ++k;
    if (k < count) {
      // Any earlier child of the same listed name makes this one a repeat, and the whole walk
      // stops by throwing here.
      if (found[k]) ThrowTwice(parent, where, names[k], child);
      found[k] = child;
    } else if (!numberedPrefix.empty()) {
      if (const std::optional<int64_t> number = NumberAfter(name, numberedPrefix)) {
        numbered.push_back({*number, child});
      }
    }
  }
}

std::vector<pugi::xml_node> NumberedIn(const std::vector<NumberedChild>& numbered, int64_t first,
                                       int64_t count, pugi::xml_node parent, std::string_view where,
                                       std::string_view prefix) {
  // A count of zero or less gives an empty vector, and every child then fails the range test
  // below.
  std::vector<pugi::xml_node> found(count > 0 ? static_cast<size_t>(count) : 0);
  for (const NumberedChild& child : numbered) {
    // Keeps only numbers from first to first + count - 1, so the index on the next line lies
    // inside `found`.
    if (child.number < first || child.number - first >= count) continue;
    pugi::xml_node& slot = found[static_cast<size_t>(child.number - first)];
    // `numbered` is in document order, so the first child of a number fills its slot and the
    // second one throws.
    if (slot) {
      ThrowTwice(parent, where, std::string(prefix) + tesqa::FormatInteger(child.number),
                 child.node);
    }
    slot = child.node;
  }
  return found;
}

std::vector<pugi::xml_node> NumberedFrom(const std::vector<NumberedChild>& numbered, int64_t first,
                                         pugi::xml_node parent, std::string_view where,
                                         std::string_view prefix) {
  // Numbered in document order, then sorted by number: a number given twice
  // lies next to itself, in document order.
  struct Numbered {
    int64_t number;
    size_t order;
    pugi::xml_node node;
  };
  std::vector<Numbered> sorted;
  for (const NumberedChild& child : numbered) {
    // `order` is the child's place among those kept, which breaks ties when the sort below finds
    // equal numbers.
    if (child.number >= first) sorted.push_back({child.number, sorted.size(), child.node});
  }
  std::vector<pugi::xml_node> found;
  found.reserve(sorted.size());
  // `found` is filled before the sort, so it keeps document order; the sorted copy is used only to
  // detect repeats.
  for (const Numbered& n : sorted) found.push_back(n.node);
  std::sort(sorted.begin(), sorted.end(), [](const Numbered& a, const Numbered& b) {
    return a.number != b.number ? a.number < b.number : a.order < b.order;
  });
  // Of several numbers given twice, the second that comes first in the document.
  const Numbered* second = nullptr;
  // For example, numbers 5,3,5,3 in document order sort to 3(1),3(3),5(0),5(2). The repeats are 3
  // at order 3 and 5 at order 2, so prefix+"5" is reported, at order 2.
  for (size_t k = 1; k < sorted.size(); ++k) {
    if (sorted[k].number == sorted[k - 1].number &&
        (second == nullptr || sorted[k].order < second->order)) {
      second = &sorted[k];
    }
  }
  if (second != nullptr) {
    ThrowTwice(parent, where, std::string(prefix) + tesqa::FormatInteger(second->number),
               second->node);
  }
  return found;
}

double NumberAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                std::string_view where, double bound, tesqa::Unit unit) {
  auto what = [&] { return ChildText(name, parent, where); };
  const std::optional<std::string> text = ValueOf(found, what);
  // A missing or blank child reads as 0 without any check against `bound`.
  if (!text) return 0.0;
  return BoundedNumberOf(*text, what, found, bound, unit);
}

int64_t IntegerAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                  std::string_view where) {
  auto what = [&] { return ChildText(name, parent, where); };
  const std::optional<std::string> text = ValueOf(found, what);
  if (!text) return 0;
  return WholeNumberOf(*text, what, found);
}

std::string StringAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                     std::string_view where) {
  return ValueOf(found, [&] { return ChildText(name, parent, where); }).value_or(std::string());
}

std::string RequiredTextAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                           std::string_view where) {
  auto what = [&] { return ChildText(name, parent, where); };
  if (std::optional<std::string> text = ValueOf(found, what)) return std::move(*text);
  // The error is placed at the child when it exists but is empty, and at the parent when the child
  // is absent.
  throw AtNode(tesqa::NilObjectError("element \"" + std::string(name) +
                                     "\" is missing or empty in " + ParentText(parent, where)),
               found ? found : parent);
}

}  // namespace Module1::detail
