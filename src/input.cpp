#include "input.h"

#include <charconv>

#include "interpreter.h"

namespace pila {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int getFirstNonSpaceIdx(const char* line) {
  for (int i = 0; line[i] != '\0'; ++i) {
    if (line[i] != ' ') return i;
  }
  return -1;
}

char nextNonSpaceChar(const char* line, int pos) {
  int i = pos + 1;
  while (line[i] == ' ') ++i;
  return line[i];
}

LineClass checkInput(const char* line, int* firstIdx) {
  const int first = getFirstNonSpaceIdx(line);
  *firstIdx = first;
  if (first < 0) return LineClass::BLANK_LINE;
  const char c = line[first];
  if (nextNonSpaceChar(line, first) == '\0' && (isInStackCommand(c) || isCommand(c))) {
    return LineClass::COMMAND_LINE;
  }
  for (int i = first; line[i] != '\0'; ++i) {
    if (isDigit(line[i])) continue;
    // A space is allowed only where nothing but spaces follows it, and the characters before it
    // (from firstIdx on) were all digits.
    if (line[i] == ' ' && nextNonSpaceChar(line, i) == '\0') return LineClass::NUMBER_LINE;
    return LineClass::INVALID_LINE;
  }
  return LineClass::NUMBER_LINE;
}

std::optional<std::int32_t> toNumber(const char* line, int firstIdx) {
  const char* digits = line + firstIdx;
  const char* end = digits;
  while (isDigit(*end)) ++end;
  std::int32_t value = 0;
  const auto [stop, error] = std::from_chars(digits, end, value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace pila
