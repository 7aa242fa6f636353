// Feeds arbitrary bytes to the physics XML entry (the program's own documents
// in the seed corpus). A document that reads must write and read back to the
// same physics and settings.

#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "PhysicsFuzzChecks.h"
#include "model/XmlHelpers.h"

using namespace tesqa::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  doc.load_buffer(data, size, Module1::kXmlParseOptions);
  if (!ReadAllOrNothing([&](Physics& physics) { return physics.ReadXML(doc); })) return 0;

  const Physics& physics = Module1::gPhysics;
  const Physics::Settings settings = Physics::Settings::Current();
  const pugi::xml_document written = physics.WriteXML();
  Physics again;
  again.ReadTesQA(written);
  Physics expected = Held(physics);
  for (CurveRecord& c : expected.anisotropy) c.useCoeff = false;
  Check(again == expected);
  Check(SameSettings(Physics::Settings::Current(), settings));
  return 0;
}
