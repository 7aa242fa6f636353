// Feeds arbitrary bytes to the reader of the planning product's physics XML.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <pugixml.hpp>

#include "PhysicsFuzzChecks.h"
#include "model/Errors.h"
#include "model/XmlDocument.h"

using namespace tesqa::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  // The program's road: a document refused before or by the parse leaves no tree.
  try {
    Module1::ParseDocument({reinterpret_cast<const char*>(data), size}, doc);
  } catch (const tesqa::Error&) {
    if (doc.first_child()) std::abort();
    return 0;
  }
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
