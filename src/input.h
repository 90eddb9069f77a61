// Input: splitting standard input into lines, and classifying each line as a number, a command,
// a blank line or an invalid one. Classification reads only the line's characters; it never
// touches the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "output.h"

// The most bytes a line may have before its newline; a longer line is rejected whole.
inline constexpr std::size_t kLineCapacity = 103;

inline constexpr std::size_t kReadBufferSize = 128 * 1024;

// One line of input, without its newline.
struct Line {
  // The line as read, zero-terminated. A line ends at its first zero byte: nothing after one is
  // seen by classification or conversion.
  char text[kLineCapacity + 1];
  // True when more than kLineCapacity bytes came before the newline and none of the first
  // kLineCapacity was a zero byte. `text` then holds those first bytes; the rest were dropped.
  bool overLong;
  // For an over-long line, the first byte past `text` that is not a space, or ' ' if there is
  // none, so that the whole line's first non-space character is still known.
  char overflowLead;
};

// A source of input lines. Fill it in with openReader or openStringReader; it refers to its own
// buffer, so it is used in place and never copied.
struct Reader {
  int fd;            // file descriptor that refills read from, or -1 once no more can be read
  int error;         // errno of a failed read, 0 while none has failed
  const char* next;  // the unread bytes are [next, end)
  const char* end;
  char buffer[kReadBufferSize];
};

// Makes `r` read from the open file descriptor `fd`.
void openReader(Reader& r, int fd);

// Makes `r` read `bytes` and then report the end of input. `bytes` must outlive `r`.
void openStringReader(Reader& r, std::string_view bytes);

// Reads the next line into `line`, however long the line is, without growing memory. The last
// line counts even without a newline. `out` is flushed before every read that may wait, so what
// was written is visible before pila waits for more input. Returns false, with no line, at the
// end of input or after a read error (then in.error is set).
bool readLine(Reader& in, Writer& out, Line& line);

// The classes of a line, as checkInput returns them.
enum class LineClass : int {
  INVALID_LINE = 0,  // anything that is none of the others
  NUMBER_LINE = 1,   // optional spaces, one or more decimal digits, then only spaces
  COMMAND_LINE = 2,  // optional spaces, one command character, then only spaces
  BLANK_LINE = 3,    // empty, or spaces only
};

// Classifies the zero-terminated `line`. Before deciding anything it stores the line's
// getFirstNonSpaceIdx through `firstIdx`.
LineClass checkInput(const char* line, int* firstIdx);

// Returns the index of the first character of `line` that is not a space, or -1 if it has none.
int getFirstNonSpaceIdx(const char* line);

// Returns the first character after index `pos` that is not a space: the terminating zero byte
// if only spaces follow. REQUIRES: pos is an index inside `line`.
char nextNonSpaceChar(const char* line, int pos);

// Returns the value of the digits at line[firstIdx], or nothing if it exceeds 2147483647.
// REQUIRES: `line` is a NUMBER_LINE and firstIdx is its first non-space index.
std::optional<std::int32_t> toNumber(const char* line, int firstIdx);
