// Lanes: eight bytes at a time in the eight lanes of one 64-bit word, for the builds without
// vector compares. Lane i holds the byte at index i of where the word was loaded, whatever the
// machine's byte order. Each test here is exact in every lane: no lane's result depends on its
// neighbours, so a mask of many lanes can be read bit by bit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pila {

// Eight bytes, one in each lane.
using Lanes = std::uint64_t;

// Returns the eight bytes at `bytes`, byte i in lane i.
inline Lanes loadLanes(const char* bytes);

// Returns `c` in every lane.
constexpr Lanes everyLane(unsigned char c);

// Returns 0x80 in each lane of `word` that holds zero, and zero in every other.
constexpr Lanes zeroLanes(Lanes word);

// Returns 0x80 in each lane of `word` that holds a byte below `bound`, and zero in every other.
// REQUIRES: bound <= 0x80.
constexpr Lanes lanesBelow(Lanes word, unsigned bound);

// Returns a mask with bit i set for each lane i of `marks` that holds 0x80. REQUIRES: every lane
// of `marks` holds 0x80 or zero.
constexpr unsigned laneBits(Lanes marks);

// Implementation details follow.

inline constexpr Lanes kLowBits = 0x7F7F7F7F7F7F7F7F;

inline Lanes loadLanes(const char* bytes) {
  Lanes word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

constexpr Lanes everyLane(unsigned char c) { return c * Lanes{0x0101010101010101}; }

// Adding to a lane's low seven bits never carries out of the lane: at most 0x7F + 0x80.
constexpr Lanes zeroLanes(Lanes word) {
  // The low seven bits plus 0x7F reach the high bit unless they are all clear.
  return ~(((word & kLowBits) + kLowBits) | word) & ~kLowBits;
}

constexpr Lanes lanesBelow(Lanes word, unsigned bound) {
  // The low seven bits plus 0x80 - bound reach the high bit when they are at least `bound`.
  return ~(((word & kLowBits) + everyLane(static_cast<unsigned char>(0x80 - bound))) | word) &
         ~kLowBits;
}

constexpr unsigned laneBits(Lanes marks) {
  // Each lane's bit, moved to bit 0 of its lane, is multiplied up into the top byte, lane i to
  // bit 56 + i; no two products meet there, and none carries into it.
  return static_cast<unsigned>(((marks >> 7) * Lanes{0x0102040810204080}) >> 56);
}

}  // namespace pila
