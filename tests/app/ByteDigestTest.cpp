// Two reads of a file are compared by their digests: the same bytes agree however
// they were read in parts, and bytes that differ anywhere do not.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/ByteDigest.h"

namespace {

uint64_t DigestOf(std::string_view bytes, const std::vector<size_t>& cuts = {}) {
  tesqa::ByteDigest digest;
  size_t at = 0;
  for (const size_t cut : cuts) {
    digest.Add(bytes.data() + at, cut - at);
    at = cut;
  }
  digest.Add(bytes.data() + at, bytes.size() - at);
  return digest.Value();
}

// Bytes of every value, none repeating within a block, so that a change shows
// wherever it falls.
std::string Sample(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
  return bytes;
}

TEST(ByteDigest, TheSameBytesAgreeHoweverTheyAreReadInParts) {
  const std::string bytes = Sample(70);  // four blocks and a part of one
  const uint64_t whole = DigestOf(bytes);
  for (size_t a = 0; a <= bytes.size(); ++a) {
    for (size_t b = a; b <= bytes.size(); ++b) {
      ASSERT_EQ(DigestOf(bytes, {a, b}), whole) << "parts cut at " << a << " and " << b;
    }
  }
}

TEST(ByteDigest, BytesThatDifferAnywhereDisagree) {
  for (const size_t size : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{70}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Sample(size);
    const uint64_t digest = DigestOf(bytes);
    for (size_t i = 0; i < size; ++i) {
      for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
        std::string changed = bytes;
        changed[i] = static_cast<char>(changed[i] ^ flip);
        EXPECT_NE(DigestOf(changed), digest) << "byte " << i << " ^ " << int{flip};
      }
      if (i + 1 < size) {
        std::string swapped = bytes;
        std::swap(swapped[i], swapped[i + 1]);
        EXPECT_NE(DigestOf(swapped), digest) << "bytes " << i << " and " << i + 1 << " swapped";
      }
    }
    // A zero byte more or less, as a file grown or cut by one.
    EXPECT_NE(DigestOf(bytes + '\0'), digest);
    EXPECT_NE(DigestOf(bytes.substr(0, size - 1)), digest);
  }
  EXPECT_NE(DigestOf(std::string(1, '\0')), DigestOf(""));
  EXPECT_NE(DigestOf(std::string(16, '\0')), DigestOf(std::string(32, '\0')));
}

}  // namespace
