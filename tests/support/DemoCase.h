#pragma once

#include <gtest/gtest.h>

#include "model/Module1.h"
#include "support/ParsedDocument.h"
#include "support/SourceTree.h"

namespace tesqa::testing {

// Reads the demo physics bundle and QA export into the program state, with the
// core readers. Call through ASSERT_NO_FATAL_FAILURE.
inline void LoadDemoCase() {
  ASSERT_TRUE(
      Module1::gPhysics.ReadXML(ParsedFile(Samples() / "I125-6711.vphys6" / "Physics.xml")));
  Module1::gPlaque.Read(ParsedFile(Samples() / "Demo-COMS16.vqa6"));
  ASSERT_EQ(Module1::gPlaque.slots.size(), 13u);
}

}  // namespace tesqa::testing
