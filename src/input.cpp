#include "input.h"

#include <bit>
#include <cstring>

#include "interpreter.h"

namespace pila {

namespace {

// What eightDigitsAt returns for bytes that are not all digits: no eight digits have a value so
// large.
constexpr std::uint64_t kNotEightDigits = ~std::uint64_t{0};

// Returns the value of the eight bytes at `bytes`, the first the most significant, if all are
// digits, or else kNotEightDigits. Eight digits at once, in the lanes of one 64-bit word, rather
// than digit by digit.
std::uint64_t eightDigitsAt(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  // The first byte in the lowest lane, whatever the machine's byte order.
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  constexpr std::uint64_t kLanes = 0x0101010101010101;
  constexpr std::uint64_t kHighNibbles = 0xF0 * kLanes;
  // isDigit in every lane at once: every byte is 0x30 to 0x3F, and then adding 6 leaves it below
  // 0x40 only for 0x30 to 0x39; no lane carries into the next.
  static_assert(isDigit('0') && isDigit('9') && !isDigit('0' - 1) && !isDigit('9' + 1));
  if ((word & kHighNibbles) != '0' * kLanes ||
      ((word + (0x3F - '9') * kLanes) & kHighNibbles) != '0' * kLanes) {
    return kNotEightDigits;
  }
  word -= '0' * kLanes;
  // Neighbouring lanes combined, twice their width each time: pairs, fours, then all eight.
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
  return (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
}

}  // namespace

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
  // The first eight digits in one step, where there are eight, and the rest one by one: a number
  // in range has at most ten digits past its leading zeros, and a loop of eight-digit steps would
  // hold its constants in registers that every call must save.
  if (length - end >= 8) {
    const std::uint64_t eight = eightDigitsAt(line + end);
    if (eight != kNotEightDigits) {
      value = eight;
      end += 8;
    }
  }
  // No look at the length: the byte past a line is its newline, and a cut line that is not
  // over-long has a zero byte before its end, so the digits stop within the line.
  for (; isDigit(line[end]); ++end) value = value * 10 + digitOf(line[end]);
  bool inRange = value <= 2147483647;
  if (end - start > 10) {
    std::size_t lead = start;
    while (lead != end && line[lead] == '0') ++lead;
    inRange = inRange && end - lead <= 10;
  }
  if (!onlySpacesFrom(line, length, end)) return {LineClass::INVALID_LINE, first, 0};
  return {LineClass::NUMBER_LINE, first, inRange ? static_cast<std::int32_t>(value) : kOutOfRange};
}

}  // namespace pila
