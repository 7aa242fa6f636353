#include "model/XmlHelpers.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "model/Errors.h"
#include "model/NumberText.h"

namespace Module1 {

std::string ValueText(pugi::xml_node element, std::string_view what) {
  return ValueTextOf(element, [what] { return what; });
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

void AddXMLNodeTo(pugi::xml_document* doc, pugi::xml_node parent, std::string_view name,
                  std::string_view value) {
  if (doc == nullptr || !parent) return;
  pugi::xml_node element = parent.append_child(std::string(name).c_str());
  element.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
}

int64_t BooleanToInteger(bool value) {
  return value ? 1 : 0;
}

namespace {

// How many bytes of `bytes` equal `a` or `b`.
size_t CountBytes(std::string_view bytes, char a, char b) {
  // Eight bytes at a time: a byte equal to one sought becomes 0 in the word
  // XORed with it, and each zero byte gives a 1 in its lane of `hits`; the
  // lanes are added up before any can pass 255.
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  auto zeroBytes = [](uint64_t x) { return ~(((x & kLow7) + kLow7) | x) >> 7 & kOnes; };
  size_t count = 0;
  size_t at = 0;
  while (bytes.size() - at >= 8) {
    uint64_t hits = 0;
    for (int round = 0; round < 127 && bytes.size() - at >= 8; ++round, at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, 8);
      hits += zeroBytes(word ^ (kOnes * static_cast<unsigned char>(a))) +
              zeroBytes(word ^ (kOnes * static_cast<unsigned char>(b)));
    }
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    const uint64_t pairs = (hits & kEvenBytes) + (hits >> 8 & kEvenBytes);
    count += static_cast<size_t>((pairs * 0x0001000100010001) >> 48);
  }
  for (; at < bytes.size(); ++at) count += (bytes[at] == a) + (bytes[at] == b);
  return count;
}

}  // namespace

size_t CountMarkup(std::string_view bytes) {
  return CountBytes(bytes, '<', '=');
}

size_t LineAt(std::string_view bytes, size_t offset) {
  const std::string_view before = bytes.substr(0, std::min(offset, bytes.size()));
  // A line ends in LF, CR LF or a CR alone, as the writer's system ends it.
  size_t ends = CountBytes(before, '\n', '\r');
  for (size_t cr = before.find('\r'); cr != std::string_view::npos;
       cr = before.find('\r', cr + 1)) {
    ends -= cr + 1 < bytes.size() && bytes[cr + 1] == '\n';
  }
  return ends + 1;
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

tesqa::FormatError TooMuchMarkup(size_t markup) {
  return tesqa::FormatError("it holds " + std::to_string(markup) +
                            " elements, attributes and other markup, far more than the " +
                            std::to_string(kMaxDocumentMarkup) +
                            " that any QA export or physics file may hold");
}

namespace {

// `load` parses `size` bytes into `doc`; a failure leaves `doc` empty.
template <typename Load>
void ParseWith(size_t size, pugi::xml_document& doc, Load&& load) {
  const pugi::xml_parse_result result = load();
  if (result) return;
  doc.reset();
  if (size >= kLargeDocumentBytes) ReleaseFreedMemory();
  tesqa::XmlError error(std::string("XML error: ") + result.description());
  error.SetOffset(result.offset);
  throw error;
}

}  // namespace

void ParseDocument(std::string_view bytes, pugi::xml_document& doc) {
  doc.reset();
  if (const size_t markup = CountMarkup(bytes); markup > kMaxDocumentMarkup) {
    throw TooMuchMarkup(markup);
  }
  ParseWith(bytes.size(), doc,
            [&] { return doc.load_buffer(bytes.data(), bytes.size(), kXmlParseOptions); });
}

void ParseOwnedDocument(char* buffer, size_t size, pugi::xml_document& doc) {
  doc.reset();
  ParseWith(size, doc, [&] { return doc.load_buffer_inplace_own(buffer, size, kXmlParseOptions); });
}

namespace {

bool HoldsAnElement(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return true;
  }
  return false;
}

}  // namespace

void KeepCompact(pugi::xml_document& doc) {
  pugi::xml_document kept;
  // Blanks beside elements are layout; in a value they are part of its text.
  std::vector<bool> layout{true};
  // Without recursion: a document may nest as deep as its markup allows.
  pugi::xml_node from = doc.first_child();
  pugi::xml_node into = kept;
  while (from) {
    pugi::xml_node copy;
    if (from.type() == pugi::node_element) {
      copy = into.append_child(from.name());
      for (const pugi::xml_attribute attribute : from.attributes()) copy.append_copy(attribute);
    } else if (from.type() != pugi::node_pcdata || !layout.back() ||
               !tesqa::IsBlank(from.value())) {
      into.append_copy(from);
    }
    if (copy && from.first_child()) {
      layout.push_back(HoldsAnElement(from));
      from = from.first_child();
      into = copy;
      continue;
    }
    while (from && !from.next_sibling()) {
      from = from.parent();
      into = into.parent();
      layout.pop_back();
      if (from.type() == pugi::node_document) from = pugi::xml_node();
    }
    if (from) from = from.next_sibling();
  }
  doc = std::move(kept);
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
