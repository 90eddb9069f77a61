#include "input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "interpreter.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads more bytes into the buffer. Returns false at the end of input or on a read error.
bool refill(Reader& in, Writer& out) {
  if (in.fd < 0) return false;
  flush(out);
  for (;;) {
    const ssize_t n = ::read(in.fd, in.buffer, sizeof in.buffer);
    if (n > 0) {
      in.next = in.buffer;
      in.end = in.buffer + n;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) in.error = errno;
    // After the end or an error, nothing more is read: a terminal that sent end-of-file is not
    // asked again.
    in.fd = -1;
    return false;
  }
}

// Drops the buffered bytes of an over-long line up to its newline, remembering the first one that
// is not a space. Returns true when it consumed the newline.
bool dropBytes(Reader& in, Line& line) {
  const auto available = static_cast<std::size_t>(in.end - in.next);
  const char* newline = static_cast<const char*>(std::memchr(in.next, '\n', available));
  const char* stop = newline != nullptr ? newline : in.end;
  if (line.overflowLead == ' ') {
    const char* lead = std::find_if(in.next, stop, [](char c) { return c != ' '; });
    if (lead != stop) line.overflowLead = *lead;
  }
  in.next = newline != nullptr ? newline + 1 : in.end;
  return newline != nullptr;
}

// Moves the buffered bytes of the line into line.text, of which `length` are filled, up to its
// newline. Returns true when it consumed the newline. A byte that finds line.text full sets
// `overflowed`; from there on the line's bytes are dropped.
bool keepBytes(Reader& in, Line& line, std::size_t& length, bool& overflowed) {
  // Byte by byte: lines are short, and this finds the newline in the same pass as the copy. The
  // cursor is a local, as every byte stored into the line could otherwise alias it.
  const char* next = in.next;
  const char* const end = in.end;
  std::size_t kept = length;
  bool newline = false;
  for (; next != end; ++next) {
    const char c = *next;
    if (c == '\n') {
      ++next;
      newline = true;
      break;
    }
    if (kept == kLineCapacity) {
      overflowed = true;
      break;
    }
    line.text[kept++] = c;
  }
  in.next = next;
  length = kept;
  return newline || (overflowed && dropBytes(in, line));
}

}  // namespace

void openReader(Reader& r, int fd) {
  r.fd = fd;
  r.error = 0;
  r.next = r.buffer;
  r.end = r.buffer;
}

void openStringReader(Reader& r, std::string_view bytes) {
  r.fd = -1;
  r.error = 0;
  r.next = bytes.data();
  r.end = bytes.data() + bytes.size();
}

bool readLine(Reader& in, Writer& out, Line& line) {
  if (in.next == in.end && !refill(in, out)) return false;
  std::size_t length = 0;
  bool overflowed = false;
  line.overflowLead = ' ';
  // Each pass takes the buffered bytes up to the newline, or all of them; in the second case the
  // line goes on in the next block, unless the input ends without a final newline.
  while (!(overflowed ? dropBytes(in, line) : keepBytes(in, line, length, overflowed))) {
    if (!refill(in, out)) break;
  }
  line.text[length] = '\0';
  line.overLong = overflowed && std::memchr(line.text, '\0', kLineCapacity) == nullptr;
  return true;
}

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
