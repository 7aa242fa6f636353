#pragma once

// The children a reader reads under one kind of element, found in one pass over
// the element's children, and the values read from them. What a reader reads
// under each kind of element is a list fixed when the program is built: a name
// that a reader asks for and its list does not hold fails the build, and so does
// a list that names one child twice.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "model/NumberText.h"
#include "model/TextCompare.h"

namespace Module1 {

namespace detail {

// A key that two names equal without regard to case share: the length and the
// first and last letters, folded. The names of one element rarely share it, so
// a child not read is passed by without comparing its name.
constexpr uint32_t NameKey(std::string_view name) {
  if (name.empty()) return 0;
  auto letter = [](char c) {
    return static_cast<uint32_t>(static_cast<unsigned char>(tesqa::LowerAscii(c)));
  };
  const uint32_t length = name.size() < 0xFFFF ? static_cast<uint32_t>(name.size()) : 0xFFFF;
  return length | letter(name.front()) << 16 | letter(name.back()) << 24;
}

struct NumberedChild {
  int64_t number;
  pugi::xml_node node;
};

// The walk of Children: each child of `parent` named in `names` into `found`, and
// every one named `numberedPrefix` + a number into `numbered`, in document order.
void FindChildren(pugi::xml_node parent, std::span<const std::string_view> names,
                  std::span<const uint32_t> keys, std::string_view numberedPrefix,
                  std::span<pugi::xml_node> found, std::vector<NumberedChild>& numbered,
                  std::string_view where);
std::vector<pugi::xml_node> NumberedIn(const std::vector<NumberedChild>& numbered, int64_t first,
                                       int64_t count, pugi::xml_node parent, std::string_view where,
                                       std::string_view prefix);
std::vector<pugi::xml_node> NumberedFrom(const std::vector<NumberedChild>& numbered, int64_t first,
                                         pugi::xml_node parent, std::string_view where,
                                         std::string_view prefix);

// The value readers on the child found (may be null) under `parent`, named `name`;
// messages name the child "<name>" of "<parent>", or "<name>" in <where>.
double NumberAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                std::string_view where, double bound, tesqa::Unit unit);
int64_t IntegerAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                  std::string_view where);
std::string StringAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                     std::string_view where);
std::string RequiredTextAt(pugi::xml_node found, std::string_view name, pugi::xml_node parent,
                           std::string_view where);

}  // namespace detail

// The names of the children that a reader reads under one kind of element:
// plain names, and optionally numbered ones (`numberedPrefix` + a number in plain
// decimal digits, as FormatInteger writes it). Made only when the program is
// built, by ChildNamesOf and NumberedChildNamesOf.
template <size_t N>
struct ChildNames {
  std::array<std::string_view, N> names{};
  std::array<uint32_t, N> keys{};
  std::string_view numberedPrefix;

  // The place of `name` in the list; a name the list does not hold fails the build.
  consteval size_t IndexOf(std::string_view name) const {
    for (size_t i = 0; i < N; ++i) {
      if (names[i] == name) return i;
    }
    throw "a reader asks for a child that the list of its element does not name";
  }
};

template <size_t N>
consteval ChildNames<N> MakeChildNames(const std::array<std::string_view, N>& names,
                                       std::string_view numberedPrefix) {
  ChildNames<N> list{names, {}, numberedPrefix};
  for (size_t i = 0; i < N; ++i) {
    if (names[i].empty()) throw "a child without a name";
    for (size_t j = 0; j < i; ++j) {
      if (tesqa::EqualsIgnoreCase(names[i], names[j])) throw "a child named twice in one list";
    }
    list.keys[i] = detail::NameKey(names[i]);
  }
  return list;
}

template <typename... Names>
consteval auto ChildNamesOf(Names... names) {
  return MakeChildNames(std::array<std::string_view, sizeof...(Names)>{names...}, {});
}

template <typename... Names>
consteval auto NumberedChildNamesOf(std::string_view numberedPrefix, Names... names) {
  if (numberedPrefix.empty()) throw "numbered children without a prefix";
  return MakeChildNames(std::array<std::string_view, sizeof...(Names)>{names...}, numberedPrefix);
}

// One name of the list `kNames`, checked when the program is built: a reader
// writes the name ("hdr"), and a name the list does not hold fails to compile.
template <const auto& kNames>
class ChildName {
 public:
  consteval ChildName(const char* name) : index_(kNames.IndexOf(name)) {}
  consteval ChildName(std::string_view name) : index_(kNames.IndexOf(name)) {}
  constexpr size_t Index() const { return index_; }
  constexpr std::string_view Text() const { return kNames.names[index_]; }

 private:
  size_t index_;
};

// The children of `parent` that a reader reads, found in one pass over its
// children: each child named in `kNames` (names compared without regard to
// case), and every numbered one in document order. A second child of one name
// says the value twice: a tesqa::FormatError "<where> holds "<name>" twice" at
// the second, where `where` names the parent (its quoted name when empty); other
// nodes (blanks, comments, elements not read) cost no lookup. A null parent
// finds nothing.
template <const auto& kNames>
class Children {
 public:
  using Name = ChildName<kNames>;

  explicit Children(pugi::xml_node parent, std::string where = {})
      : parent_(parent), where_(std::move(where)) {
    detail::FindChildren(parent_, kNames.names, kNames.keys, kNames.numberedPrefix, found_,
                         numbered_, where_);
  }

  pugi::xml_node Parent() const { return parent_; }
  // How messages name the parent: as given, or "" for its quoted name.
  const std::string& Where() const { return where_; }

  // The child of a name in the list, or a null node.
  pugi::xml_node operator[](Name name) const { return found_[name.Index()]; }

  // The numbered children of a number from `first` to first + count - 1: entry k
  // is the child for number first + k, or a null node; a number in that range
  // given twice is refused at its second.
  std::vector<pugi::xml_node> Numbered(int64_t first, int64_t count) const
      requires(!kNames.numberedPrefix.empty()) {
    return detail::NumberedIn(numbered_, first, count, parent_, where_, kNames.numberedPrefix);
  }
  // The numbered children of a number of `first` or more, in document order; a
  // number given twice is refused at the second that comes first in the document.
  std::vector<pugi::xml_node> NumberedFrom(int64_t first) const
      requires(!kNames.numberedPrefix.empty()) {
    return detail::NumberedFrom(numbered_, first, parent_, where_, kNames.numberedPrefix);
  }

 private:
  pugi::xml_node parent_;
  std::string where_;
  std::array<pugi::xml_node, kNames.names.size()> found_{};
  std::vector<detail::NumberedChild> numbered_;
};

// The value readers. A value is empty when its element is missing, holds no text
// or holds only blanks (ValueOf); an empty number reads as 0 and an empty text as
// "".
//
// The number the child's text holds in `unit` (tesqa::ReadFileNumber); a text
// that is not one number in that unit, or a number that is not finite or lies
// more than `bound` either side of 0, is a tesqa::FormatError that names the
// element.
template <const auto& kNames>
double FindBoundedValueAtNodeName(const Children<kNames>& children,
                                  std::type_identity_t<ChildName<kNames>> name, double bound,
                                  tesqa::Unit unit) {
  return detail::NumberAt(children[name], name.Text(), children.Parent(), children.Where(), bound,
                          unit);
}
// The Integer or Boolean the child's text holds (tesqa::ReadWholeNumber); any
// other text is a tesqa::FormatError that names the element.
template <const auto& kNames>
int64_t FindIntegerAtNodeName(const Children<kNames>& children,
                              std::type_identity_t<ChildName<kNames>> name) {
  return detail::IntegerAt(children[name], name.Text(), children.Parent(), children.Where());
}
// The child's text unchanged.
template <const auto& kNames>
std::string FindStringAtNodeName(const Children<kNames>& children,
                                 std::type_identity_t<ChildName<kNames>> name) {
  return detail::StringAt(children[name], name.Text(), children.Parent(), children.Where());
}
// The text of a value that must be there ("useLineSrce", a curve's children): an
// empty one throws tesqa::NilObjectError "element "<name>" is missing or empty in
// <where>" at the child, or at the parent when the child is missing.
template <const auto& kNames>
std::string RequiredText(const Children<kNames>& children,
                         std::type_identity_t<ChildName<kNames>> name) {
  return detail::RequiredTextAt(children[name], name.Text(), children.Parent(), children.Where());
}

}  // namespace Module1
