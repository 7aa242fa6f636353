// Feeds arbitrary bytes to the reader of the planning product's physics XML.

#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "PhysicsFuzzChecks.h"
#include "model/XmlHelpers.h"

using namespace tesqa::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  // A partial tree after a parse error is read too: the reader must cope with any tree.
  doc.load_buffer(data, size, Module1::kXmlParseOptions);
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
