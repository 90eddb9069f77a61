// Input: classifying a line as a number, a command, a blank line or an invalid one, and
// converting a number line. These are functions of the line's bytes alone; they never touch the
// stack or the streams. A line is a pointer and a length: it need not be zero-terminated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interpreter.h"

namespace pila {

// The classes of a line, as checkInput returns them.
enum class LineClass : int {
  INVALID_LINE = 0,  // anything that is none of the others
  NUMBER_LINE = 1,   // optional spaces, one or more decimal digits, then only spaces
  COMMAND_LINE = 2,  // optional spaces, one command character, then only spaces
  BLANK_LINE = 3,    // empty, or spaces only
};

// What checkInput gives as the number of a number line whose value exceeds 2147483647.
inline constexpr std::int32_t kOutOfRange = -1;

// What checkInput finds: the class, the first non-space index, and for a NUMBER_LINE its number.
// Returned by value, so that the caller's copies stay in registers.
struct Classification {
  LineClass lineClass;
  int firstIdx;
  std::int32_t number;
};

// checkInput for every line but those of one digit or one command character.
Classification classifyLongerLine(const char* line, std::size_t length);

// Classifies the line of `length` bytes at `line`; it ends early at its first zero byte, if it
// has one. Before deciding anything it stores the line's getFirstNonSpaceIdx through `firstIdx`.
// For a NUMBER_LINE it also stores, through `number`, the number's value, or kOutOfRange if that
// exceeds 2147483647: the digits are converted as they are classified, each looked at once.
inline LineClass checkInput(const char* line, std::size_t length, int* firstIdx,
                            std::int32_t* number) {
  // Most lines are one byte, a digit or a command, as they are in every calculation: those are
  // told here, inline, so that they cost the same however pila is built.
  if (length == 1) {
    const char c = line[0];
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit <= 9) {
      *firstIdx = 0;
      *number = static_cast<std::int32_t>(digit);
      return LineClass::NUMBER_LINE;
    }
    if (isInStackCommand(c) || isCommand(c)) {
      *firstIdx = 0;
      return LineClass::COMMAND_LINE;
    }
  } else if (length == 2) {
    const unsigned tens = static_cast<unsigned char>(line[0]) - unsigned{'0'};
    const unsigned ones = static_cast<unsigned char>(line[1]) - unsigned{'0'};
    if (tens <= 9 && ones <= 9) {
      *firstIdx = 0;
      *number = static_cast<std::int32_t>(tens * 10 + ones);
      return LineClass::NUMBER_LINE;
    }
  }
  const Classification found = classifyLongerLine(line, length);
  *firstIdx = found.firstIdx;
  if (found.lineClass == LineClass::NUMBER_LINE) *number = found.number;
  return found.lineClass;
}

// Returns the index of the first byte of the line of `length` bytes at `line` that is not a
// space, or -1 if it has none before its end (or a zero byte).
inline int getFirstNonSpaceIdx(const char* line, std::size_t length) {
  std::size_t i = 0;
  while (i != length && line[i] == ' ') ++i;
  return i != length && line[i] != '\0' ? static_cast<int>(i) : -1;
}

// Returns the first byte after index `pos` that is not a space, or the zero byte if only spaces
// follow to the line's end. REQUIRES: 0 <= pos < length.
inline char nextNonSpaceChar(const char* line, std::size_t length, int pos) {
  auto i = static_cast<std::size_t>(pos) + 1;
  while (i != length && line[i] == ' ') ++i;
  return i != length ? line[i] : '\0';
}

}  // namespace pila
