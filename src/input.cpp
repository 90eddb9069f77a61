#include "input.h"

#include <algorithm>

#include "interpreter.h"

namespace pila {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int getFirstNonSpaceIdx(const char* line, std::size_t length) {
  std::size_t i = 0;
  while (i != length && line[i] == ' ') ++i;
  return i != length && line[i] != '\0' ? static_cast<int>(i) : -1;
}

char nextNonSpaceChar(const char* line, std::size_t length, int pos) {
  auto i = static_cast<std::size_t>(pos) + 1;
  while (i != length && line[i] == ' ') ++i;
  return i != length ? line[i] : '\0';
}

LineClass checkInput(const char* line, std::size_t length, int* firstIdx, std::int32_t* number) {
  const int first = getFirstNonSpaceIdx(line, length);
  *firstIdx = first;
  if (first < 0) return LineClass::BLANK_LINE;
  const char c = line[first];
  // A line that starts with anything but a digit can only be a command: one character, alone.
  if (!isDigit(c)) {
    const bool alone = nextNonSpaceChar(line, length, first) == '\0';
    return alone && (isInStackCommand(c) || isCommand(c)) ? LineClass::COMMAND_LINE
                                                          : LineClass::INVALID_LINE;
  }
  // Digits, converted as they are read, then nothing but spaces. The value stops growing once it
  // is out of range, so that any number of digits fits in 64 bits.
  constexpr std::uint64_t kTooLarge = std::uint64_t{2147483647} + 1;
  std::uint64_t value = 0;
  auto end = static_cast<std::size_t>(first);
  for (; end != length; ++end) {
    const unsigned digit = static_cast<unsigned char>(line[end]) - unsigned{'0'};
    if (digit > 9) break;
    value = std::min(value * 10 + digit, kTooLarge);
  }
  if (end != length && nextNonSpaceChar(line, length, static_cast<int>(end) - 1) != '\0') {
    return LineClass::INVALID_LINE;
  }
  *number = value == kTooLarge ? kOutOfRange : static_cast<std::int32_t>(value);
  return LineClass::NUMBER_LINE;
}

}  // namespace pila
