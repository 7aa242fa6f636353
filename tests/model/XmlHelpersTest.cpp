#include <gtest/gtest.h>

#include "model/Errors.h"
#include "model/XmlHelpers.h"

namespace {

pugi::xml_document Parse(const char* text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text, Module1::kXmlParseOptions));
  return doc;
}

}  // namespace

using Module1::FindByNodeName;
using Module1::FindStringAtNodeName;
using Module1::FindValueAtNodeName;

TEST(XmlHelpers, FirstCaseBlindDirectChildWins) {
  auto doc = Parse("<r><!-- c --><HDR>1</HDR><hdr>2</hdr><x><hdr>3</hdr></x></r>");
  const pugi::xml_node r = doc.first_child();
  EXPECT_EQ(FindValueAtNodeName(r, "hdr"), 1.0);
  EXPECT_EQ(FindByNodeName(r, "Hdr"), r.child("HDR"));
  // Grandchildren are never searched.
  EXPECT_FALSE(FindByNodeName(r.child("HDR"), "hdr"));
  EXPECT_FALSE(FindByNodeName(r, "missing"));
}

TEST(XmlHelpers, ValuesOfMissingEmptyAndTextElements) {
  auto doc = Parse(
      "<r><e/><t>12.5</t><u>12.5 mm</u><w>mm</w><b>  a b </b><first/><first>5</first>"
      "<neg>-3e2x</neg></r>");
  const pugi::xml_node r = doc.first_child();
  struct Case {
    const char* name;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"missing", 0.0, ""}, {"e", 0.0, ""},       {"t", 12.5, "12.5"}, {"u", 12.5, "12.5 mm"},
      {"w", 0.0, "mm"},     {"b", 0.0, "  a b "}, {"first", 0.0, ""},  {"neg", -300.0, "-3e2x"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FindValueAtNodeName(r, k.name), k.value) << k.name;
    EXPECT_EQ(FindStringAtNodeName(r, k.name), k.text) << k.name;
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
