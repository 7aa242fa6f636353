// Feeds arbitrary bytes to the reader of the binary physics file (version
// number, then the record). A record that reads must write and read back to
// the same bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "PhysicsFuzzChecks.h"

using namespace tesqa::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!ReadAllOrNothing([&](Physics& physics) {
        physics.ReadBinaryFile(in);
        return true;
      })) {
    return 0;
  }
  const std::string once = RecordBytes(Module1::gPhysics);
  std::istringstream back(once);
  tesqa::BinaryReader reader(back);
  Physics again;
  again.ReadBinary(reader, 1);
  Check(RecordBytes(again) == once);
  return 0;
}
