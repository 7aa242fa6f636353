#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "model/Errors.h"
#include "model/NumberText.h"

namespace Module1 {

// Options every document is loaded with: every text node is kept, blanks
// included, so that a value broken by a comment or a processing instruction
// reads whole (ValueText), and no entity of a document type declaration is ever
// expanded.
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// The document's root element, or a null node when it has none. A document has
// one: a second root element is a tesqa::FormatError at it.
pugi::xml_node RootElement(const pugi::xml_document& doc);

// The names of the children that a reader reads under one kind of element, made
// once per kind: plain names, and optionally numbered ones (`prefix` + a number
// in plain decimal digits, as FormatInteger writes it). At most kMaxNames names.
class ChildNames {
 public:
  static constexpr size_t kMaxNames = 32;
  ChildNames(std::initializer_list<std::string_view> names, std::string_view numberedPrefix = {});
  explicit ChildNames(const std::vector<std::string_view>& names,
                      std::string_view numberedPrefix = {});
  size_t size() const { return names_.size(); }

 private:
  friend class Children;
  std::vector<std::string_view> names_;
  std::vector<uint32_t> keys_;  // of the names with letters folded, to pass others by quickly
  std::string_view prefix_;
};

// The children of `parent` that a reader reads, found in one pass over its
// children: each child named in `names` (names compared without regard to
// case), and every numbered one in document order. A second child of one name
// says the value twice: a tesqa::FormatError "<where> holds "<name>" twice" at
// the second, where `where` names the parent (its quoted name when empty); other
// nodes (blanks, comments, elements not read) cost no lookup. A null parent
// finds nothing.
class Children {
 public:
  Children(pugi::xml_node parent, const ChildNames& names, std::string_view where = {});
  pugi::xml_node Parent() const { return parent_; }
  // The child of a name in `names`, or a null node. Asked in the order of
  // `names`, each costs one comparison.
  pugi::xml_node operator[](std::string_view name) const;
  // The numbered children of a number from `first` to first + count - 1: entry k
  // is the child for number first + k, or a null node; a number in that range
  // given twice is refused at its second.
  std::vector<pugi::xml_node> Numbered(int64_t first, int64_t count) const;
  // The numbered children of a number of `first` or more, in document order; a
  // number given twice is refused at the second that comes first in the document.
  std::vector<pugi::xml_node> NumberedFrom(int64_t first) const;

 private:
  struct NumberedChild {
    int64_t number;
    pugi::xml_node node;
  };
  [[noreturn]] void Twice(std::string_view name, pugi::xml_node second) const;
  pugi::xml_node parent_;
  const ChildNames& names_;
  std::string_view where_;
  std::array<pugi::xml_node, ChildNames::kMaxNames> found_{};
  std::vector<NumberedChild> numbered_;
  mutable size_t next_ = 0;  // where the next lookup is expected
};

// The direct child whose name equals `name` without regard to case, or a null
// node. A second such child says the value twice: a tesqa::FormatError
// "<where> holds "<name>" twice" at the second one, where `where` names the
// parent (its quoted name when empty). A null parent throws
// tesqa::NilObjectError.
pugi::xml_node FindByNodeName(pugi::xml_node parent, std::string_view name,
                              std::string_view where = {});
// The text of a value element: all its text and CDATA joined, whatever comments
// or processing instructions break it. An element inside a value is a
// tesqa::FormatError "<what> holds the element <x> inside its value" at that
// element: joining around it would read a value the file does not hold.
std::string ValueText(pugi::xml_node element, std::string_view what);
// As ValueText, `what()` called only for the refusal.
template <typename What>
std::string ValueTextOf(pugi::xml_node element, What&& what);
// The found child's text by the number rule; 0 when missing or empty. A number
// that is not finite is a tesqa::FormatError that names the element. The forms
// that take Children are the readers'; those that take a parent look it up alone.
double FindValueAtNodeName(pugi::xml_node parent, std::string_view name);
double FindValueAtNodeName(const Children& children, std::string_view name);
// `text` by the number rule; one that is not finite is a tesqa::FormatError
// "<what>: "<text>" is not a finite number" at the place of `node`.
double FiniteNumberAt(std::string_view text, std::string_view what, pugi::xml_node node);
// As FindValueAtNodeName and FiniteNumberAt, and a number more than `bound` either
// side of 0 is a tesqa::FormatError "<what>: "<text>" is out of range ...".
double FindBoundedValueAtNodeName(pugi::xml_node parent, std::string_view name, double bound);
double FindBoundedValueAtNodeName(const Children& children, std::string_view name, double bound);
double BoundedNumberAt(std::string_view text, std::string_view what, pugi::xml_node node,
                       double bound);
// As FiniteNumberAt and BoundedNumberAt, `what()` called only for the refusal:
// the readers' names are made for a number that is refused, not for each one.
template <typename What>
double FiniteNumberOf(std::string_view text, What&& what, pugi::xml_node node) {
  if (const std::optional<double> value = tesqa::ReadFiniteNumber(text)) return *value;
  return FiniteNumberAt(text, what(), node);
}
template <typename What>
double BoundedNumberOf(std::string_view text, What&& what, pugi::xml_node node, double bound) {
  if (const std::optional<double> value = tesqa::ReadBoundedNumber(text, bound)) return *value;
  return BoundedNumberAt(text, what(), node, bound);
}
// A text from a file as a message shows it: long texts are cut at a UTF-8
// boundary, so that a damaged file cannot flood the message box.
std::string ShownFileText(std::string_view text);
// The found child's text unchanged; "" when missing or empty.
std::string FindStringAtNodeName(pugi::xml_node parent, std::string_view name);
std::string FindStringAtNodeName(const Children& children, std::string_view name);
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

// The text of the element, which must exist and hold one ("useLineSrce"): a
// missing or empty one throws tesqa::NilObjectError.
std::string RequiredText(pugi::xml_node parent, std::string_view name);
std::string RequiredText(const Children& children, std::string_view name);

}  // namespace Module1
