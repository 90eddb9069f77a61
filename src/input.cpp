#include "input.h"

#include <array>
#include <bit>

#include "interpreter.h"
#include "lanes.h"

#ifdef PILA_SSE2_LINES
#include <emmintrin.h>
#endif

namespace pila {

#ifndef PILA_SSE2_LINES

namespace {

// What eightDigitsAt returns for bytes that are not all digits: no eight digits have a value so
// large.
constexpr std::uint64_t kNotEightDigits = ~std::uint64_t{0};

// Returns the value of the eight bytes at `bytes`, the first the most significant, if all are
// digits, or else kNotEightDigits: eight digits at once, in the lanes of one 64-bit word.
std::uint64_t eightDigitsAt(const char* bytes) {
  // The first byte in the lowest lane.
  Lanes word = loadLanes(bytes);
  constexpr Lanes kHighNibbles = everyLane(0xF0);
  // isDigit in every lane at once: every byte is 0x30 to 0x3F, and then adding 6 leaves it below
  // 0x40 only for 0x30 to 0x39; no lane carries into the next.
  static_assert(isDigit('0') && isDigit('9') && !isDigit('0' - 1) && !isDigit('9' + 1));
  if ((word & kHighNibbles) != everyLane('0') ||
      ((word + everyLane(0x3F - '9')) & kHighNibbles) != everyLane('0')) {
    return kNotEightDigits;
  }
  word -= everyLane('0');
  // Neighbouring lanes combined, twice their width each time: pairs, fours, then all eight.
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
  return (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
}

}  // namespace

#endif

Classification classifyLine(Line whole) {
  const char* line = whole.text;
  const std::size_t length = whole.length;
  const std::size_t start = skipSpaces(line, length, 0);
  const bool blank = endsAt(line, length, start);
  const int first = blank ? -1 : static_cast<int>(start);
  if (isOverLong(whole)) return {LineClass::INVALID_LINE, first, 0};
  if (blank) return {LineClass::BLANK_LINE, first, 0};
  const char c = line[start];
  // A line that starts with anything but a digit can only be a command: one character, alone.
  if (!isDigit(c)) {
    const bool command = isAnyCommand(c) && onlySpacesFrom(line, length, start + 1);
    return {command ? LineClass::COMMAND_LINE : LineClass::INVALID_LINE, first, 0};
  }
  // Digits, converted as they are read, then nothing but spaces. The digits are only counted on
  // the way, not checked: ten or fewer past the leading zeros are exact in 64 bits, and more are
  // out of range whatever they are.
  std::uint64_t value = 0;
  std::size_t end = start;
#ifndef PILA_SSE2_LINES
  // Without the short lines' pass every number comes this way: its first eight digits in one
  // step, where there are eight, and the rest one by one.
  if (length - end >= 8) {
    const std::uint64_t eight = eightDigitsAt(line + end);
    if (eight != kNotEightDigits) {
      value = eight;
      end += 8;
    }
  }
#endif
  for (; end != length && isDigit(line[end]); ++end) value = value * 10 + digitOf(line[end]);
  bool inRange = value <= 2147483647;
  if (end - start > 10) {
    std::size_t lead = start;
    while (lead != end && line[lead] == '0') ++lead;
    inRange = inRange && end - lead <= 10;
  }
  if (!onlySpacesFrom(line, length, end)) return {LineClass::INVALID_LINE, first, 0};
  return {LineClass::NUMBER_LINE, first, inRange ? static_cast<std::int32_t>(value) : kOutOfRange};
}

#ifdef PILA_SSE2_LINES

namespace {

// 16 bytes of 0x00, then 16 of 0xFF: the 16 from index n are 0xFF in their last n lanes.
constexpr auto kLastLanes = [] {
  std::array<char, 32> lanes{};
  for (std::size_t i = 16; i < lanes.size(); ++i) lanes[i] = static_cast<char>(0xFF);
  return lanes;
}();

}  // namespace

Classification classifyShortLine(Line line) {
  const char* text = line.text;
  // Bit i of a mask is byte i of the line. Every line has kLineMargin bytes to read from its text
  // on: the ones past its length are not the line's, and are masked off.
  static_assert(kShortLine <= kLineMargin);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const auto maskOf = [](__m128i hits) -> std::uint64_t {
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  };
  // A zero byte ends the line, as its length does: only the bytes before the first end are kept.
  const std::uint64_t ends =
      maskOf(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) | std::uint64_t{1} << line.length;
  const std::uint64_t kept = (ends & (0 - ends)) - 1;
  // Every byte past the kept ones counts as a space: "only spaces follow" is then a test of the
  // bits that are not spaces.
  const std::uint64_t notSpaces = ~maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))) & kept;
  // isDigit in every lane: the byte less '0', unsigned, is at most 9.
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i nine = _mm_set1_epi8(9);
  const std::uint64_t digits = maskOf(_mm_cmpeq_epi8(_mm_min_epu8(values, nine), values)) & kept;

  // A bit past the line's own stops the search: `first` is kShortLine for a blank line.
  const auto first =
      static_cast<unsigned>(std::countr_zero(notSpaces | std::uint64_t{1} << kShortLine));
  const bool blank = first == kShortLine;
  const auto run = static_cast<unsigned>(std::countr_zero(~(digits >> first)));
  const unsigned end = first + run;  // one past the digits that start at `first`
  const bool number = run != 0 && (notSpaces >> end) == 0;
  const bool command =
      run == 0 && isAnyCommand(text[first % kShortLine]) && (notSpaces >> first) == 1;

  // The digits, right-aligned in the 16 bytes that end with them (the margin before the line
  // makes room), the bytes before them cleared: each lane a digit from 0 to 9, the last in lane
  // 15. Neighbouring lanes are then combined, twice their width each time, by multiply-and-add:
  // pairs of digits, fours, eights, and the two eights.
  const __m128i ending = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + end - 16));
  const __m128i ours = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastLanes.data() + run));
  const __m128i digitLanes = _mm_and_si128(_mm_sub_epi8(ending, _mm_set1_epi8('0')), ours);
  const __m128i zero = _mm_setzero_si128();
  const __m128i tensAndOnes = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
  const __m128i pairs =
      _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digitLanes, zero), tensAndOnes),
                      _mm_madd_epi16(_mm_unpackhi_epi8(digitLanes, zero), tensAndOnes));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours),
                                        _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
  // The first eight digits times 10^8, plus the last eight, in the low 64-bit lane: at most
  // sixteen digits, exact in 64 bits.
  const __m128i sum =
      _mm_add_epi64(_mm_mul_epu32(eights, _mm_set1_epi32(100000000)), _mm_srli_epi64(eights, 32));
  const auto value = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));

  const int firstIdx = blank ? -1 : static_cast<int>(first);
  if (number) {
    return {LineClass::NUMBER_LINE, firstIdx,
            value <= 2147483647 ? static_cast<std::int32_t>(value) : kOutOfRange};
  }
  if (blank) return {LineClass::BLANK_LINE, firstIdx, 0};
  return {command ? LineClass::COMMAND_LINE : LineClass::INVALID_LINE, firstIdx, 0};
}

#else

Classification classifyShortLine(Line line) { return classifyLine(line); }

#endif

}  // namespace pila
