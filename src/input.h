// Input: classifying a line as a number, a command, a blank line or an invalid one, and
// converting a number line. These are functions of the line's characters alone; they never touch
// the stack or the streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pila {

// The classes of a line, as checkInput returns them.
enum class LineClass : int {
  INVALID_LINE = 0,  // anything that is none of the others
  NUMBER_LINE = 1,   // optional spaces, one or more decimal digits, then only spaces
  COMMAND_LINE = 2,  // optional spaces, one command character, then only spaces
  BLANK_LINE = 3,    // empty, or spaces only
};

// Classifies the zero-terminated `line`. Before deciding anything it stores the line's
// getFirstNonSpaceIdx through `firstIdx`. For a NUMBER_LINE it also stores, through `digitCount`
// if that is not null, how many digits start at firstIdx, for toNumber.
LineClass checkInput(const char* line, int* firstIdx, int* digitCount = nullptr);

// Returns the index of the first character of `line` that is not a space, or -1 if it has none.
int getFirstNonSpaceIdx(const char* line);

// Returns the first character after index `pos` that is not a space: the terminating zero byte
// if only spaces follow. REQUIRES: pos is an index inside `line`.
char nextNonSpaceChar(const char* line, int pos);

// Returns the value of the `count` decimal digits at `digits`, or nothing if it exceeds
// 2147483647. REQUIRES: count >= 1, and every one of them is a digit '0' to '9'.
std::optional<std::int32_t> toNumber(const char* digits, int count);

}  // namespace pila
