/*
 * Writes and reads fixed-width records one byte at a time in little-endian order, so a file reads
 * the same on any machine; a Double travels as its 64-bit pattern. Every write goes through
 * WriteBytes, which throws IOError once the stream fails. Every read goes through ReadBytes, which
 * throws, naming the item, when fewer bytes arrive than were asked for. A text is its length byte
 * and then that many bytes, and it is read back in that order.
 */
#include "model/BinaryStream.h"

#include <bit>
#include <cstring>
#include <istream>
#include <ostream>

#include "model/Blanks.h"
#include "model/Errors.h"

namespace tesqa {
namespace {

// Byte i takes bits 8i to 8i+7, lowest first: 0x0102 gives 02 01 and then six zero bytes.
void PutLittleEndian(uint64_t bits, unsigned char (&bytes)[8]) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The inverse of PutLittleEndian: byte i is shifted back up by 8i bits and or-ed in.
uint64_t GetLittleEndian(const unsigned char (&bytes)[8]) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return bits;
}

}  // namespace

void BinaryWriter::WriteBytes(const unsigned char* bytes, size_t count) {
  out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  if (!out_) throw IOError("the binary record could not be written");
}

void BinaryWriter::WriteInt64(int64_t value) {
  unsigned char bytes[8];
  // The cast keeps a negative value's two's-complement bits, and ReadInt64 casts them back.
  PutLittleEndian(static_cast<uint64_t>(value), bytes);
  WriteBytes(bytes, sizeof bytes);
}

void BinaryWriter::WriteDouble(double value) {
  unsigned char bytes[8];
  PutLittleEndian(std::bit_cast<uint64_t>(value), bytes);
  WriteBytes(bytes, sizeof bytes);
}

void BinaryWriter::WriteBoolean(bool value) {
  const unsigned char byte = value ? 0x01 : 0x00;
  WriteBytes(&byte, 1);
}

void BinaryWriter::WriteText(std::string_view text) {
  const std::string_view kept = TruncateUtf8(text, kMaxBinaryTextBytes);
  // The text is cut to kMaxBinaryTextBytes, so its size fits the one length byte.
  const auto length = static_cast<unsigned char>(kept.size());
  WriteBytes(&length, 1);
  WriteBytes(reinterpret_cast<const unsigned char*>(kept.data()), kept.size());
}

void BinaryReader::ReadBytes(unsigned char* bytes, size_t count, const char* what) {
  // An empty text asks for no bytes; it returns before the stream is touched.
  if (count == 0) return;
  in_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
  // gcount counts what actually arrived, so a record cut off at the end of the file throws rather
  // than leaving stale bytes.
  if (static_cast<size_t>(in_.gcount()) != count) {
    throw IOError(std::string("the binary record ends before its ") + what);
  }
}

int64_t BinaryReader::ReadInt64() {
  unsigned char bytes[8];
  ReadBytes(bytes, sizeof bytes, "64-bit integer");
  return static_cast<int64_t>(GetLittleEndian(bytes));
}

double BinaryReader::ReadDouble() {
  unsigned char bytes[8];
  ReadBytes(bytes, sizeof bytes, "number");
  return std::bit_cast<double>(GetLittleEndian(bytes));
}

bool BinaryReader::ReadBoolean() {
  unsigned char byte = 0;
  ReadBytes(&byte, 1, "Boolean");
  return byte != 0;
}

std::string BinaryReader::ReadText() {
  unsigned char length = 0;
  ReadBytes(&length, 1, "text length");
  // The buffer is sized to the length byte, 0 to 255, before the bytes are read into it.
  std::string text(length, '\0');
  ReadBytes(reinterpret_cast<unsigned char*>(text.data()), length, "text");
  if (IsBlank(text)) text.clear();  // as a value of only blanks in the XML readers
  return text;
}

}  // namespace tesqa
