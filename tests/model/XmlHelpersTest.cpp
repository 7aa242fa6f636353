#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model/Errors.h"
#include "model/XmlHelpers.h"

namespace {

pugi::xml_document Parse(const char* text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text, Module1::kXmlParseOptions));
  return doc;
}

struct Refusal {
  std::string message;  // "" when nothing was refused
  std::ptrdiff_t offset = -1;
};

// What `lookup` refuses with a tesqa::FormatError, and where.
Refusal RefusalOf(const std::function<void()>& lookup) {
  try {
    lookup();
  } catch (const tesqa::FormatError& e) {
    return {e.what(), e.Offset()};
  }
  return {};
}

// The lookups of a value named `name` under `parent` that the readers make.
std::vector<std::function<void()>> ValueLookups(pugi::xml_node parent, const char* name) {
  return {[=] { Module1::FindValueAtNodeName(parent, name); },
          [=] { Module1::FindStringAtNodeName(parent, name); },
          [=] { Module1::RequiredText(parent, name); }};
}

}  // namespace

using Module1::FindByNodeName;
using Module1::FindStringAtNodeName;
using Module1::FindValueAtNodeName;

TEST(XmlHelpers, TheOneCaseBlindDirectChildIsFound) {
  auto doc = Parse("<r><!-- c --><HDR>1</HDR><x><hdr>3</hdr></x><x/></r>");
  const pugi::xml_node r = doc.first_child();
  EXPECT_EQ(FindValueAtNodeName(r, "hdr"), 1.0);
  EXPECT_EQ(FindByNodeName(r, "Hdr"), r.child("HDR"));
  // Grandchildren are never searched.
  EXPECT_FALSE(FindByNodeName(r.child("HDR"), "hdr"));
  EXPECT_FALSE(FindByNodeName(r, "missing"));
}

// Whichever of two the reader took, the file would say the other as well.
TEST(XmlHelpers, AChildNamedTwiceIsRefusedAtTheSecond) {
  const std::string longName(100, 'p');
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"<r><HDR>1</HDR><hdr>2</hdr></r>", "\"r\" holds \"hdr\" twice"},
      {"<r><hdr/><x/><Hdr>5</Hdr></r>", "\"r\" holds \"hdr\" twice"},
      {"<" + longName + "><hdr/><hdr/></" + longName + ">",
       "\"" + std::string(60, 'p') + "...\" holds \"hdr\" twice"},
  };
  for (const Case& k : cases) {
    auto doc = Parse(k.text.c_str());
    const pugi::xml_node r = doc.first_child();
    std::vector<std::function<void()>> lookups = ValueLookups(r, "hdr");
    lookups.push_back([&] { FindByNodeName(r, "hdr"); });
    for (const auto& lookup : lookups) {
      const Refusal refusal = RefusalOf(lookup);
      EXPECT_EQ(refusal.message, k.message);
      EXPECT_EQ(refusal.offset, r.last_child().offset_debug()) << k.text;
    }
  }
  auto doc = Parse("<r><h/><h/></r>");
  EXPECT_EQ(RefusalOf([&] { FindByNodeName(doc.first_child(), "h", "\"sec/curve\""); }).message,
            "\"sec/curve\" holds \"h\" twice");
}

// Numbered children are one element per number, whatever the case of the name.
TEST(XmlHelpers, NumberedChildrenGivenTwiceAreRefusedAtTheSecond) {
  auto doc = Parse("<r><c.1>a</c.1><c.01/><c.3/><C.3/><c.2/><c.9/><c.12/><c.9/><c.12/><C.12/></r>");
  const pugi::xml_node r = doc.first_child();
  auto message = [](const std::function<void()>& lookup) { return RefusalOf(lookup).message; };
  // Numbers 1 and 2 only: the numbers beyond are not looked at.
  const auto two = Module1::FindNumberedChildren(r, "c.", 1, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_STREQ(two[0].child_value(), "a");
  EXPECT_EQ(two[1], r.child("c.2"));
  EXPECT_EQ(message([&] { Module1::FindNumberedChildren(r, "c.", 1, 3); }),
            "\"r\" holds \"c.3\" twice");
  // From 4 on: 9 and 12 each twice; the second 9 comes first in the document.
  EXPECT_EQ(message([&] { Module1::FindNumberedChildrenFrom(r, "c.", 4); }),
            "\"r\" holds \"c.9\" twice");
  EXPECT_EQ(message([&] { Module1::FindNumberedChildrenFrom(r, "c.", 10); }),
            "\"r\" holds \"c.12\" twice");
  EXPECT_EQ(Module1::FindNumberedChildrenFrom(r, "c.", 13).size(), 0u);
  auto once = Parse("<r><c.7/><c.5/><x/><c.6/></r>");
  const auto from = Module1::FindNumberedChildrenFrom(once.first_child(), "c.", 6);
  ASSERT_EQ(from.size(), 2u);  // in document order
  EXPECT_STREQ(from[0].name(), "c.7");
  EXPECT_STREQ(from[1].name(), "c.6");
}

// A comment, a CDATA section or a processing instruction inside a value breaks
// its text in the document model, not in the file: the value is all of it.
TEST(XmlHelpers, ValuesOfMissingEmptyAndTextElements) {
  auto doc = Parse(
      "<r><e/><t>12.5</t><u>12.5 mm</u><w>mm</w><b>  a b </b><c><!-- c --></c>"
      "<neg>-3e2x</neg><n>12<!-- c -->.5</n><d>1<![CDATA[2]]>3</d><p>1<?pi x?>9</p>"
      "<x>a<!--c--> <!--d--> b<![CDATA[ <&> ]]></x><s> <!--c-->\r\n </s><q><![CDATA[]]></q>"
      "<list>1,2,<!-- the rest -->\n  3,4</list></r>");
  const pugi::xml_node r = doc.first_child();
  struct Case {
    const char* name;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"missing", 0.0, ""},   {"e", 0.0, ""},           {"t", 12.5, "12.5"},
      {"u", 12.5, "12.5 mm"}, {"w", 0.0, "mm"},         {"b", 0.0, "  a b "},
      {"c", 0.0, ""},         {"neg", -300.0, "-3e2x"}, {"n", 12.5, "12.5"},
      {"d", 123.0, "123"},    {"p", 19.0, "19"},        {"x", 0.0, "a  b <&> "},
      {"s", 0.0, " \n "},     {"q", 0.0, ""},           {"list", 1.0, "1,2,\n  3,4"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FindValueAtNodeName(r, k.name), k.value) << k.name;
    EXPECT_EQ(FindStringAtNodeName(r, k.name), k.text) << k.name;
  }
}

// Around an element inside a value no text is sound: the element is named.
TEST(XmlHelpers, AnElementInsideAValueIsRefused) {
  auto doc = Parse("<r><v>1<b/>2</v><w><x>5</x></w></r>");
  const pugi::xml_node r = doc.first_child();
  for (const char* name : {"v", "w"}) {
    const pugi::xml_node element =
        r.child(name).find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    for (const auto& lookup : ValueLookups(r, name)) {
      const Refusal refusal = RefusalOf(lookup);
      EXPECT_EQ(refusal.message, "\"" + std::string(name) + "\" of \"r\" holds the element <" +
                                     element.name() + "> inside its value");
      EXPECT_EQ(refusal.offset, element.offset_debug()) << name;
    }
  }
}

TEST(XmlHelpers, NullParentThrows) {
  EXPECT_THROW(FindByNodeName(pugi::xml_node{}, "a"), tesqa::NilObjectError);
  EXPECT_THROW(FindValueAtNodeName(pugi::xml_node{}, "a"), tesqa::NilObjectError);
  EXPECT_THROW(FindStringAtNodeName(pugi::xml_node{}, "a"), tesqa::NilObjectError);
}

TEST(XmlHelpers, AddXMLNodeToAppendsAndReadsBack) {
  pugi::xml_document doc;
  pugi::xml_node hdr = doc.append_child("hdr");
  hdr.append_child("old");
  Module1::AddXMLNodeTo(&doc, hdr, "halfLife", "59.4");
  Module1::AddXMLNodeTo(&doc, hdr, "halfLife", "1");
  Module1::AddXMLNodeTo(&doc, hdr, "empty", "");
  Module1::AddXMLNodeTo(nullptr, hdr, "none", "1");
  Module1::AddXMLNodeTo(&doc, pugi::xml_node{}, "none", "1");
  EXPECT_EQ(std::string(hdr.last_child().name()), "empty");
  EXPECT_EQ(std::string(hdr.first_child().next_sibling().name()), "halfLife");
  // The second "halfLife" makes a document no reader takes.
  EXPECT_THROW(FindValueAtNodeName(hdr, "halfLife"), tesqa::FormatError);
  hdr.remove_child(hdr.first_child().next_sibling().next_sibling());
  EXPECT_EQ(FindValueAtNodeName(hdr, "halfLife"), 59.4);
  EXPECT_EQ(FindStringAtNodeName(hdr, "empty"), "");
  EXPECT_EQ(FindValueAtNodeName(hdr, "empty"), 0.0);
  EXPECT_FALSE(FindByNodeName(hdr, "none"));

  // The empty value survives a save and a reload the same way.
  std::ostringstream out;
  doc.save(out);
  auto again = Parse(out.str().c_str());
  EXPECT_EQ(FindStringAtNodeName(again.child("hdr"), "empty"), "");
  EXPECT_EQ(Module1::BooleanToInteger(true), 1);
  EXPECT_EQ(Module1::BooleanToInteger(false), 0);
}

TEST(XmlHelpers, RequiredTextThrowsOnMissingOrEmpty) {
  auto doc = Parse("<r><a>1</a><e/></r>");
  const pugi::xml_node r = doc.first_child();
  EXPECT_EQ(Module1::RequiredText(r, "A"), "1");
  EXPECT_THROW(Module1::RequiredText(r, "e"), tesqa::NilObjectError);
  EXPECT_THROW(Module1::RequiredText(r, "z"), tesqa::NilObjectError);
}

TEST(XmlHelpers, EntityDeclarationsAreNeverExpanded) {
  pugi::xml_document doc;
  const char* text =
      "<!DOCTYPE r [<!ENTITY big \"aaaaaaaaaa\"><!ENTITY bigger \"&big;&big;&big;\">]>"
      "<r><v>&bigger;</v></r>";
  const auto result = doc.load_string(text, Module1::kXmlParseOptions);
  if (result) {
    // Read as plain data: the reference stays as written.
    EXPECT_EQ(FindStringAtNodeName(doc.child("r"), "v"), "&bigger;");
  }
}
