#include "lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace pila {
namespace {

// The bytes around a lane under test: the ones where a carry or a borrow from a neighbour would
// show, and the ones the callers look for.
constexpr std::array<unsigned char, 10> kNeighbours = {0x00, 0x01, 0x0A, 0x20, 0x2F,
                                                       0x39, 0x7F, 0x80, 0x81, 0xFF};

// Eight bytes: `byte` in lane `lane`, and `neighbour` in every other.
std::array<char, 8> bytesWith(unsigned char byte, std::size_t lane, unsigned char neighbour) {
  std::array<char, 8> bytes{};
  bytes.fill(static_cast<char>(neighbour));
  bytes[lane] = static_cast<char>(byte);
  return bytes;
}

// The mask laneBits should give for `bytes`, one bit a byte, by `hit`.
template <typename Hit>
unsigned expectedBits(const std::array<char, 8>& bytes, Hit hit) {
  unsigned bits = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (hit(static_cast<unsigned char>(bytes[i]))) bits |= 1u << i;
  return bits;
}

TEST(Lanes, LoadPutsByteIInLaneI) {
  const char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const Lanes word = loadLanes(bytes);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ((word >> (8 * i)) & 0xFF, i + 1) << "lane " << i;
}

TEST(Lanes, LaneBitsReadsEveryPatternOfMarks) {
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    Lanes marks = 0;
    for (unsigned i = 0; i < 8; ++i)
      if (pattern >> i & 1) marks |= Lanes{0x80} << (8 * i);
    EXPECT_EQ(laneBits(marks), pattern);
  }
}

// Every byte in every lane, amid each neighbour: each lane's answer is its own byte's alone.
TEST(Lanes, ZeroAndBelowAreExactInEveryLane) {
  constexpr unsigned kBounds[] = {1, 10, 0x30, 0x3A, 0x7F, 0x80};
  for (std::size_t lane = 0; lane < 8; ++lane) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      for (const unsigned char neighbour : kNeighbours) {
        const auto bytes = bytesWith(static_cast<unsigned char>(byte), lane, neighbour);
        const Lanes word = loadLanes(bytes.data());
        ASSERT_EQ(laneBits(zeroLanes(word)),
                  expectedBits(bytes, [](unsigned char b) { return b == 0; }))
            << "byte " << byte << " in lane " << lane << " amid " << int{neighbour};
        for (const unsigned bound : kBounds) {
          ASSERT_EQ(laneBits(lanesBelow(word, bound)),
                    expectedBits(bytes, [bound](unsigned char b) { return b < bound; }))
              << "byte " << byte << " in lane " << lane << " amid " << int{neighbour} << " below "
              << bound;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pila
