// Feeds arbitrary bytes to the reader of the planning product's physics XML.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <pugixml.hpp>

#include "ParseOnRoad.h"
#include "PhysicsFuzzChecks.h"

using namespace tesqa::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!tesqa::fuzz::ParsedOnRoad(data, size, doc)) return 0;
  ModulePhysics();
  const Physics::Settings settings = Physics::Settings::Current();
  ReadAllOrNothing([&](Physics& physics) {
    physics.ReadTesPhysics(doc);
    return true;
  });
  // The settings belong to the program's own files only.
  Check(SameSettings(Physics::Settings::Current(), settings));
  return 0;
}
