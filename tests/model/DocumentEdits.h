#pragma once

// Damage done to a document's text for a test, and where it lies.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/DocumentFixture.h"
#include "model/Physics.h"
#include "support/ParsedDocument.h"

namespace tesqa::testing {

// `doc` with the text of its first element `tag` put to `text`; with `item` > 0,
// only that item (from 1) of the comma-separated list the element holds.
inline std::string WithText(std::string doc, const std::string& tag, const std::string& text,
                            int item = 0) {
  size_t begin = doc.find("<" + tag + ">");
  EXPECT_NE(begin, std::string::npos) << tag;
  begin += tag.size() + 2;
  size_t end = doc.find("</" + tag + ">", begin);
  for (int k = 1; k < item; ++k) begin = doc.find(',', begin) + 1;
  if (item > 0) end = std::min(end, doc.find(',', begin));
  return doc.replace(begin, end - begin, text);
}

// The line of the first element `tag` of `doc`.
inline size_t LineOf(const std::string& doc, const std::string& tag) {
  const size_t at = doc.find("<" + tag + ">");
  return static_cast<size_t>(std::count(doc.begin(), doc.begin() + at, '\n')) + 1;
}

// The demo bundle's physics as read.
inline Physics DemoPhysics() {
  Physics demo;
  demo.Init();
  EXPECT_TRUE(demo.ReadXML(ParsedText(DemoPhysicsXml())));
  return demo;
}

// The demo bundle's physics as the program writes it.
inline std::string OwnDemoXml() {
  std::ostringstream out;
  DemoPhysics().SaveXML(out);
  return out.str();
}

}  // namespace tesqa::testing
