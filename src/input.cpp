#include "input.h"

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

LineClass checkLongerInput(const char* line, std::size_t length, int* firstIdx,
                           std::int32_t* number) {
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
  // Digits, converted as they are read, then nothing but spaces. The digits are only counted on
  // the way, not checked: ten or fewer past the leading zeros are exact in 64 bits, and more are
  // out of range whatever they are.
  std::uint64_t value = 0;
  auto end = static_cast<std::size_t>(first);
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
  if (end != length && nextNonSpaceChar(line, length, static_cast<int>(end) - 1) != '\0') {
    return LineClass::INVALID_LINE;
  }
  *number = inRange ? static_cast<std::int32_t>(value) : kOutOfRange;
  return LineClass::NUMBER_LINE;
}

}  // namespace pila
