#pragma once

// The program's road from bytes to a tree, for the XML fuzz targets. Beyond
// crashes it checks what the markup count promises in whichever encoding the
// bytes are written: a document refused, before or by the parse, leaves no tree,
// and one parsed holds no more elements, CDATA sections and attributes than the
// count of its markup, and no name or value in it holds a character XML does
// not allow or bytes that are no UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "model/Errors.h"
#include "model/XmlDocument.h"
#include "model/XmlHelpers.h"

namespace tesqa::fuzz {

// The elements, CDATA sections and attributes of `doc`.
inline size_t Built(const pugi::xml_document& doc) {
  struct Counter : pugi::xml_tree_walker {
    size_t built = 0;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element || node.type() == pugi::node_cdata) ++built;
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) ++built;
      return true;
    }
  } counter;
  pugi::xml_node root = doc;
  root.traverse(counter);
  return counter.built;
}

// Whether every name and value of `doc` is text XML allows (Module1::IsXmlText).
inline bool HoldsOnlyAllowedText(const pugi::xml_document& doc) {
  struct Walker : pugi::xml_tree_walker {
    bool allowed = true;
    bool for_each(pugi::xml_node& node) override {
      allowed = allowed && Module1::IsXmlText(node.name()) && Module1::IsXmlText(node.value());
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        allowed = allowed && Module1::IsXmlText(a.name()) && Module1::IsXmlText(a.value());
      }
      return allowed;
    }
  } walker;
  pugi::xml_node root = doc;
  root.traverse(walker);
  return walker.allowed;
}

// The markup of the document `bytes`, counted on its UTF-8.
inline size_t MarkupOf(std::string_view bytes) {
  Module1::Utf8Conversion conversion(Module1::EncodingOf(bytes));
  std::string text(conversion.MostUtf8Of(bytes.size()), '\0');
  text.resize(static_cast<size_t>(conversion.Convert(bytes, true, text.data()) - text.data()));
  return Module1::MarkupCount().Count(text, true);
}

// Parses `data` as the program does into `doc`; false when it is refused.
inline bool ParsedOnRoad(const uint8_t* data, size_t size, pugi::xml_document& doc) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    Module1::ParseDocument(bytes, doc);
  } catch (const tesqa::Error&) {
    if (doc.first_child()) std::abort();
    return false;
  }
  if (Built(doc) > MarkupOf(bytes)) std::abort();
  if (!HoldsOnlyAllowedText(doc)) std::abort();
  return true;
}

}  // namespace tesqa::fuzz
