// Input: what a line means. A line is classified as a number, a command, a blank line or an
// invalid one, and a number line's digits are converted in the same pass. These are functions of
// the line's bytes alone; they never touch the stack or the streams.
//
// A line ends at its first zero byte, if it has one: nothing after it is seen. A line that the
// reader cut short is over-long, and so invalid, unless a zero byte among its kept bytes ended it
// before the cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interpreter.h"
#include "reader.h"

// PILA_PORTABLE leaves short lines to classifyLine even where SSE2 is at hand, so that the path
// every other architecture runs is tested on x86-64 too. (The pass's last step takes a 64-bit
// lane to a register, which only x86-64 can.)
#if defined(__SSE2__) && defined(__x86_64__) && !defined(PILA_PORTABLE)
#define PILA_SSE2_LINES
#endif

namespace pila {

// The classes of a line, as checkInput returns them.
enum class LineClass : int {
  INVALID_LINE = 0,  // anything that is none of the others
  NUMBER_LINE = 1,   // optional spaces, one or more decimal digits, then only spaces
  COMMAND_LINE = 2,  // optional spaces, one command character, then only spaces
  BLANK_LINE = 3,    // empty, or spaces only
};

// The number of a number line whose value exceeds 2147483647.
inline constexpr std::int32_t kOutOfRange = -1;

// Classifies `line`. Before deciding anything it stores the line's getFirstNonSpaceIdx through
// `firstIdx`. For a NUMBER_LINE it also stores, through `number`, the number's value, or
// kOutOfRange if that exceeds 2147483647.
inline LineClass checkInput(const Line& line, int* firstIdx, std::int32_t* number);

// Returns the first character of `line` that is not a space, or '\0' if it has none; for an
// over-long line it looks past the cut. `firstIdx` is what checkInput stored for the line.
inline char firstNonSpaceChar(const Line& line, int firstIdx);

// Returns true when `line` was cut short before its end: no zero byte ended it first.
inline bool isOverLong(const Line& line);

// What classifyLine finds: the class, the first non-space index, and for a NUMBER_LINE its number
// (else 0). Returned by value, so that the caller's copies stay in registers.
struct Classification {
  LineClass lineClass;
  int firstIdx;
  std::int32_t number;
};

// Classifies any line as checkInput does, each byte looked at once; checkInput tells the lines of
// one and two bytes itself, hands every other short line to classifyShortLine, and the rest to
// this.
Classification classifyLine(Line line);

// The longest line that classifyShortLine takes.
inline constexpr std::size_t kShortLine = kLineMargin;

// Classifies a line as classifyLine does, all its bytes at once with SSE2 (where the build has it;
// elsewhere through classifyLine): masks of its digits and spaces say its class, and its digits
// are converted by multiplying and adding, with no branch on its bytes. REQUIRES:
// line.length <= kShortLine.
Classification classifyShortLine(Line line);

// Returns the value of the decimal digit `c`, or a value above 9 if `c` is no digit.
constexpr unsigned digitOf(char c);

// Returns true for the ten decimal digits '0' to '9'.
constexpr bool isDigit(char c);

// Returns the index of the first byte at or after `from` that is not a space, or `length`.
// REQUIRES: from <= length.
inline std::size_t skipSpaces(const char* line, std::size_t length, std::size_t from);

// Returns true when the line ends at index `i`: at its length, or at a zero byte.
// REQUIRES: i <= length.
inline bool endsAt(const char* line, std::size_t length, std::size_t i);

// Returns the index of the first byte of the line that is not a space, or -1 if it has none.
inline int getFirstNonSpaceIdx(const char* line, std::size_t length);

// Returns the first byte after index `pos` that is not a space, or the zero byte if the line ends
// first. REQUIRES: 0 <= pos < length.
inline char nextNonSpaceChar(const char* line, std::size_t length, int pos);

// Returns true when nothing but spaces lies from index `from` to the line's end.
// REQUIRES: from <= length.
inline bool onlySpacesFrom(const char* line, std::size_t length, std::size_t from);

// Implementation details follow.

constexpr unsigned digitOf(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

constexpr bool isDigit(char c) { return digitOf(c) <= 9; }

inline LineClass checkInput(const Line& line, int* firstIdx, std::int32_t* number) {
  // Most lines are one byte, a digit or a command, as they are in every calculation: told here,
  // inline, rather than through classifyLine.
  const char* text = line.text;
  if (line.length == 1) [[likely]] {
    const char c = text[0];
    // e first: it follows nearly every operator, and is then known to be no in-stack command.
    if (c == 'e') {
      *firstIdx = 0;
      return LineClass::COMMAND_LINE;
    }
    if (isDigit(c)) {
      *firstIdx = 0;
      *number = static_cast<std::int32_t>(digitOf(c));
      return LineClass::NUMBER_LINE;
    }
    if (isAnyCommand(c)) {
      *firstIdx = 0;
      return LineClass::COMMAND_LINE;
    }
    // Any other byte alone is a blank line or an invalid one.
    const bool blank = endsAt(text, 1, skipSpaces(text, 1, 0));
    *firstIdx = blank ? -1 : 0;
    return blank ? LineClass::BLANK_LINE : LineClass::INVALID_LINE;
  } else if (line.length == 2 && isDigit(text[0]) && isDigit(text[1])) {
    *firstIdx = 0;
    *number = static_cast<std::int32_t>(digitOf(text[0]) * 10 + digitOf(text[1]));
    return LineClass::NUMBER_LINE;
  }
#ifdef PILA_SSE2_LINES
  const Classification found =
      line.length <= kShortLine ? classifyShortLine(line) : classifyLine(line);
#else
  const Classification found = classifyLine(line);
#endif
  *firstIdx = found.firstIdx;
  if (found.lineClass == LineClass::NUMBER_LINE) *number = found.number;
  return found.lineClass;
}

inline bool isOverLong(const Line& line) {
  // Only a line of kLineCapacity bytes can have been cut.
  return line.length == kLineCapacity && isCut(line) &&
         std::memchr(line.text, '\0', line.length) == nullptr;
}

inline char firstNonSpaceChar(const Line& line, int firstIdx) {
  if (firstIdx >= 0) return line.text[firstIdx];
  return isOverLong(line) ? firstPastCut(line) : '\0';
}

inline std::size_t skipSpaces(const char* line, std::size_t length, std::size_t from) {
  while (from != length && line[from] == ' ') ++from;
  return from;
}

inline bool endsAt(const char* line, std::size_t length, std::size_t i) {
  return i == length || line[i] == '\0';
}

inline int getFirstNonSpaceIdx(const char* line, std::size_t length) {
  const std::size_t first = skipSpaces(line, length, 0);
  return endsAt(line, length, first) ? -1 : static_cast<int>(first);
}

inline char nextNonSpaceChar(const char* line, std::size_t length, int pos) {
  const std::size_t next = skipSpaces(line, length, static_cast<std::size_t>(pos) + 1);
  return endsAt(line, length, next) ? '\0' : line[next];
}

inline bool onlySpacesFrom(const char* line, std::size_t length, std::size_t from) {
  return endsAt(line, length, skipSpaces(line, length, from));
}

}  // namespace pila
