// Feeds arbitrary bytes to the physics XML entry (the program's own documents
// in the seed corpus). A document that reads must save and read back to the
// same physics and settings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include <pugixml.hpp>

#include "ParseOnRoad.h"
#include "PhysicsFuzzChecks.h"
#include "model/XmlDocument.h"

using namespace tesqa::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!tesqa::fuzz::ParsedOnRoad(data, size, doc)) return 0;
  if (!ReadAllOrNothing([&](Physics& physics) { return physics.ReadXML(doc); })) return 0;

  const Physics& physics = Module1::gPhysics;
  const Physics::Settings settings = Physics::Settings::Current();
  // Written as the program saves it and parsed again: every text comes back.
  std::ostringstream text;
  physics.SaveXML(text);
  pugi::xml_document written;
  Module1::ParseDocument(text.str(), written);
  Physics again;
  again.ReadTesQA(written);
  Physics expected = Held(physics);
  for (CurveRecord& c : expected.anisotropy) c.useCoeff = false;
  Check(again == expected);
  Check(SameSettings(Physics::Settings::Current(), settings));
  return 0;
}
