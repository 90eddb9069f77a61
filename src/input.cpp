#include "input.h"

#include <bit>
#include <cstring>

#include "interpreter.h"

namespace pila {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What eightDigitsAt returns for bytes that are not all digits: no eight digits have a value so
// large.
constexpr std::uint64_t kNotEightDigits = ~std::uint64_t{0};

// Returns the value of the eight bytes at `bytes`, the first the most significant, if all are
// digits, or else kNotEightDigits. Eight digits at once, in the lanes of one 64-bit word: digit by
// digit, the deep stack costs 21% more instructions.
std::uint64_t eightDigitsAt(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  // The first byte in the lowest lane, whatever the machine's byte order.
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  constexpr std::uint64_t kLanes = 0x0101010101010101;
  constexpr std::uint64_t kHighNibbles = 0xF0 * kLanes;
  // Every byte is 0x30 to 0x3F, and then adding 6 leaves it below 0x40 only for 0x30 to 0x39; no
  // lane carries into the next.
  if ((word & kHighNibbles) != '0' * kLanes ||
      ((word + 6 * kLanes) & kHighNibbles) != '0' * kLanes) {
    return kNotEightDigits;
  }
  word -= '0' * kLanes;
  // Neighbouring lanes combined, twice their width each time: pairs, fours, then all eight.
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
  return (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
}

}  // namespace

Classification classifyLine(const char* line, std::size_t length) {
  const int first = getFirstNonSpaceIdx(line, length);
  if (first < 0) return {LineClass::BLANK_LINE, first, 0};
  const char c = line[first];
  // A line that starts with anything but a digit can only be a command: one character, alone.
  if (!isDigit(c)) {
    const bool alone = onlySpacesFrom(line, length, static_cast<std::size_t>(first) + 1);
    const bool command = alone && (isInStackCommand(c) || isCommand(c));
    return {command ? LineClass::COMMAND_LINE : LineClass::INVALID_LINE, first, 0};
  }
  // Digits, converted as they are read, then nothing but spaces. The digits are only counted on
  // the way, not checked: ten or fewer past the leading zeros are exact in 64 bits, and more are
  // out of range whatever they are.
  std::uint64_t value = 0;
  auto end = static_cast<std::size_t>(first);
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
  for (; end != length; ++end) {
    const unsigned digit = static_cast<unsigned char>(line[end]) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  bool inRange = value <= 2147483647;
  if (end - static_cast<std::size_t>(first) > 10) {
    auto lead = static_cast<std::size_t>(first);
    while (lead != end && line[lead] == '0') ++lead;
    inRange = inRange && end - lead <= 10;
  }
  if (end != length && !onlySpacesFrom(line, length, end)) {
    return {LineClass::INVALID_LINE, first, 0};
  }
  return {LineClass::NUMBER_LINE, first, inRange ? static_cast<std::int32_t>(value) : kOutOfRange};
}

}  // namespace pila
