#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/XmlHelpers.h"

// The lookups are tested on the readers' own roads (QAExportTest, PhysicsXmlTest,
// OneValueOneElementTest, EmptyValueTest); the writer's helper here.
TEST(XmlHelpers, AddXMLNodeToAppendsOneTextElement) {
  pugi::xml_document doc;
  pugi::xml_node hdr = doc.append_child("hdr");
  hdr.append_child("old");
  Module1::AddXMLNodeTo(&doc, hdr, "halfLife", "59.4");
  Module1::AddXMLNodeTo(&doc, hdr, "empty", "");
  Module1::AddXMLNodeTo(nullptr, hdr, "none", "1");
  Module1::AddXMLNodeTo(&doc, pugi::xml_node{}, "none", "1");
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(out.str(), "<hdr><old/><halfLife>59.4</halfLife><empty></empty></hdr>");
  // An empty value still gets its text node.
  EXPECT_EQ(hdr.child("empty").first_child().type(), pugi::node_pcdata);
  EXPECT_EQ(Module1::BooleanToInteger(true), 1);
  EXPECT_EQ(Module1::BooleanToInteger(false), 0);
}
