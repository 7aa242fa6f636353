#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tesqa {

// A 64-bit digest of bytes given in parts, the same however they are split, so
// that two reads of a file can be compared without holding either. Two reads
// that differ anywhere give the same digest only by a chance of about one in
// 2^64; it is no defence against bytes made to collide, which no writer of a
// document makes by accident. Each 16 bytes cost one 128-bit multiplication
// (the mixing step of the wyhash family), so that digesting a file costs a small
// part of parsing it.
class ByteDigest {
 public:
  void Add(const char* bytes, size_t size) {
    total_ += size;
    if (pending_ > 0) {
      const size_t n = std::min(size, kBlock - pending_);
      std::memcpy(block_ + pending_, bytes, n);
      pending_ += n;
      bytes += n;
      size -= n;
      if (pending_ < kBlock) return;
      state_ = MixBlock(state_, block_);
      pending_ = 0;
    }
    // Held apart from the object, which the bytes might otherwise alias; four
    // blocks a turn: the loop's own instructions would cost a third more.
    uint64_t state = state_;
    for (; size >= 4 * kBlock; bytes += 4 * kBlock, size -= 4 * kBlock) {
      state =
          MixBlock(MixBlock(MixBlock(MixBlock(state, bytes), bytes + kBlock), bytes + 2 * kBlock),
                   bytes + 3 * kBlock);
    }
    for (; size >= kBlock; bytes += kBlock, size -= kBlock) state = MixBlock(state, bytes);
    state_ = state;
    std::memcpy(block_, bytes, size);
    pending_ = size;
  }

  // The digest of all bytes given so far.
  uint64_t Value() const {
    char last[kBlock] = {};
    std::memcpy(last, block_, pending_);
    // The count keeps a last part padded with zeros apart from real zeros.
    return Mix(MixBlock(state_, last) ^ kKeys[1], total_ ^ kKeys[2]);
  }

 private:
  static constexpr size_t kBlock = 16;
  // Odd constants with about half their bits set.
  static constexpr uint64_t kKeys[4] = {0xa0761d6478bd642f, 0xe7037ed1a0b428db, 0x8ebc6af09c88c6e3,
                                        0x589965cc75374cc3};

  // The 128-bit product of `a` and `b`, its halves folded together.
  static uint64_t Mix(uint64_t a, uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }

  static uint64_t MixBlock(uint64_t state, const char* block) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, block, 8);
    std::memcpy(&b, block + 8, 8);
    return Mix(a ^ kKeys[0], b ^ state);
  }

  uint64_t state_ = kKeys[3];
  uint64_t total_ = 0;
  char block_[kBlock] = {};
  size_t pending_ = 0;
};

}  // namespace tesqa
