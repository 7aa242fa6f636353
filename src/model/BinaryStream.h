#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// Texts are cut as Utf8.h cuts them.
#include "model/Utf8.h"

namespace tesqa {

// The longest text a length byte can announce.
inline constexpr size_t kMaxBinaryTextBytes = 255;

// Writes the program's binary records: little-endian Int64 and Double, a
// Boolean as one byte 0x01/0x00, a text as one length byte and its UTF-8 bytes.
// A stream that fails throws tesqa::IOError.
class BinaryWriter {
 public:
  explicit BinaryWriter(std::ostream& out) : out_(out) {}

  void WriteInt64(int64_t value);
  void WriteDouble(double value);
  void WriteBoolean(bool value);
  // Texts over 255 bytes are shortened at a UTF-8 boundary so that the length
  // byte always matches the bytes that follow.
  void WriteText(std::string_view text);

 private:
  void WriteBytes(const unsigned char* bytes, size_t count);
  std::ostream& out_;
};

// Reads what BinaryWriter writes. A read past the end of the stream, or a stream
// that fails, throws tesqa::IOError naming what was being read.
class BinaryReader {
 public:
  explicit BinaryReader(std::istream& in) : in_(in) {}

  int64_t ReadInt64();
  double ReadDouble();
  bool ReadBoolean();  // any non-zero byte is True
  // A text of only blanks (Blanks.h) is an empty one, as in the XML readers.
  std::string ReadText();

 private:
  void ReadBytes(unsigned char* bytes, size_t count, const char* what);
  std::istream& in_;
};

}  // namespace tesqa
