#include "input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "interpreter.h"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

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

// Adds `n` bytes of the current line, of which `length` came before. Bytes beyond the capacity
// are not kept; only the first of them that is not a space is remembered.
void takeBytes(Line& line, std::size_t& length, const char* bytes, std::size_t n) {
  if (length < kLineCapacity) {
    const std::size_t kept = std::min(n, kLineCapacity - length);
    std::memcpy(line.text + length, bytes, kept);
    length += kept;
    bytes += kept;
    n -= kept;
  }
  if (n == 0) return;
  length = kLineCapacity + 1;  // "longer than the capacity" is all that matters from here on
  if (line.overflowLead == ' ') {
    const char* lead = std::find_if(bytes, bytes + n, [](char c) { return c != ' '; });
    if (lead != bytes + n) line.overflowLead = *lead;
  }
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
  std::size_t length = 0;
  bool started = false;
  line.overflowLead = ' ';
  for (;;) {
    if (in.next == in.end && !refill(in, out)) {
      if (!started) return false;
      break;  // a last line without a newline
    }
    started = true;
    const std::size_t available = static_cast<std::size_t>(in.end - in.next);
    const char* newline = static_cast<const char*>(std::memchr(in.next, '\n', available));
    const std::size_t n = newline ? static_cast<std::size_t>(newline - in.next) : available;
    takeBytes(line, length, in.next, n);
    in.next += newline ? n + 1 : n;
    if (newline) break;
  }
  line.overLong = length > kLineCapacity && std::memchr(line.text, '\0', kLineCapacity) == nullptr;
  line.text[std::min(length, kLineCapacity)] = '\0';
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
  while (line[i] == ' ')
    ++i;
  return line[i];
}

LineClass checkInput(const char* line, int* firstIdx) {
  *firstIdx = getFirstNonSpaceIdx(line);
  if (*firstIdx < 0) return LineClass::BLANK_LINE;
  const char first = line[*firstIdx];
  if (nextNonSpaceChar(line, *firstIdx) == '\0' && (isInStackCommand(first) || isCommand(first))) {
    return LineClass::COMMAND_LINE;
  }
  for (int i = *firstIdx; line[i] != '\0'; ++i) {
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
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits, digits + std::strlen(digits), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}
