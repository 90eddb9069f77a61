#include "input.h"

#include "interpreter.h"

namespace pila {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int getFirstNonSpaceIdx(const char* line) {
  int i = 0;
  while (line[i] == ' ') ++i;
  return line[i] != '\0' ? i : -1;
}

char nextNonSpaceChar(const char* line, int pos) {
  int i = pos + 1;
  while (line[i] == ' ') ++i;
  return line[i];
}

LineClass checkInput(const char* line, int* firstIdx, int* digitCount) {
  const int first = getFirstNonSpaceIdx(line);
  *firstIdx = first;
  if (first < 0) return LineClass::BLANK_LINE;
  const char c = line[first];
  // A line that starts with anything but a digit can only be a command: one character, alone.
  if (!isDigit(c)) {
    const bool alone = nextNonSpaceChar(line, first) == '\0';
    return alone && (isInStackCommand(c) || isCommand(c)) ? LineClass::COMMAND_LINE
                                                          : LineClass::INVALID_LINE;
  }
  // Digits, then nothing but spaces: each character is looked at once.
  int end = first + 1;
  while (isDigit(line[end])) ++end;
  if (nextNonSpaceChar(line, end - 1) != '\0') return LineClass::INVALID_LINE;
  if (digitCount != nullptr) *digitCount = end - first;
  return LineClass::NUMBER_LINE;
}

std::optional<std::int32_t> toNumber(const char* digits, int count) {
  // Leading zeros count for nothing; past them, 2147483647 has ten digits, so any longer number
  // is out of range, and a shorter one fits in 64 bits whatever its digits.
  while (count > 1 && *digits == '0') {
    ++digits;
    --count;
  }
  if (count > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  if (value > 2147483647) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace pila
