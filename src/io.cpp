#include "io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace pila {

namespace {

// True for the errno of a read or write that would have blocked: a parent may hand pila a
// descriptor in non-blocking mode. The mode belongs to the open file, which pila shares, so pila
// waits rather than change it.
bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits until `fd` is ready for `events`. Returns 0, or the errno of a failed poll. Readiness
// includes a hang-up or an error, which the retried read or write then reports.
int waitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Takes up to r.blockSize bytes of the string source into the buffer, as read(2) would.
ssize_t takeFromSource(Reader& r) {
  if (r.source.empty() && r.sourceError != 0) {
    errno = r.sourceError;
    return -1;
  }
  const std::size_t n = std::min(r.blockSize, r.source.size());
  std::memcpy(r.buffer, r.source.data(), n);
  r.source.remove_prefix(n);
  return static_cast<ssize_t>(n);
}

// Reads more bytes into the buffer. Returns false at the end of input, on a read error, or when
// the tied writer could not be flushed.
bool refill(Reader& r) {
  if (r.ended || r.error != 0) return false;
  // What was written must be visible before a read that may wait for the user; and once output
  // has failed, there is no point in reading on.
  if (r.tie != nullptr && !flush(*r.tie)) return false;
  for (;;) {
    const ssize_t n = r.fd >= 0 ? ::read(r.fd, r.buffer, r.blockSize) : takeFromSource(r);
    if (n > 0) {
      r.next = r.buffer;
      r.end = r.buffer + n;
      return true;
    }
    if (n == 0) {
      // A terminal that sent end-of-file is not asked again.
      r.ended = true;
      return false;
    }
    if (errno == EINTR) continue;
    if (r.fd >= 0 && wouldBlock(errno)) {
      const int error = waitUntilReady(r.fd, POLLIN);
      if (error == 0) continue;
      errno = error;
    }
    r.error = errno;
    return false;
  }
}

// Drops the buffered bytes of an over-long line up to its newline, remembering the first one that
// is not a space. Returns true when it consumed the newline.
bool dropBytes(Reader& r, Line& line) {
  const auto available = static_cast<std::size_t>(r.end - r.next);
  const char* newline = static_cast<const char*>(std::memchr(r.next, '\n', available));
  const char* stop = newline != nullptr ? newline : r.end;
  if (line.overflowLead == ' ') {
    const char* lead = std::find_if(r.next, stop, [](char c) { return c != ' '; });
    if (lead != stop) line.overflowLead = *lead;
  }
  r.next = newline != nullptr ? newline + 1 : r.end;
  return newline != nullptr;
}

// Copies bytes from `from` to `to`, at most `limit` of them, up to the first newline. Returns how
// many it copied: the newline, if it came, is at from[that]. Byte by byte: lines are short, and
// this finds the newline in the same pass as the copy.
std::size_t copyToNewline(const char* from, std::size_t limit, char* to) {
  std::size_t n = 0;
  for (; n != limit; ++n) {
    const char c = from[n];
    if (c == '\n') break;
    to[n] = c;
  }
  return n;
}

// Moves the buffered bytes of the line into line.text, of which `length` are filled, up to its
// newline. Returns true when it consumed the newline. A byte that finds line.text full sets
// `overflowed`; from there on the line's bytes are dropped.
bool keepBytes(Reader& r, Line& line, std::size_t& length, bool& overflowed) {
  const auto available = static_cast<std::size_t>(r.end - r.next);
  const std::size_t n =
      copyToNewline(r.next, std::min(available, kLineCapacity - length), line.text + length);
  length += n;
  r.next += n;
  // Stopped at a newline, or with line.text full and the newline next.
  if (r.next != r.end && *r.next == '\n') {
    ++r.next;
    return true;
  }
  if (r.next == r.end) return false;  // the line goes on in the next block
  overflowed = true;
  return dropBytes(r, line);
}

// Takes the next line in one pass when it lies whole in the buffer and fits line.text, as nearly
// every line does, without the bookkeeping of a line that spans reads. Returns false, having
// taken nothing, for any other line.
bool takeWholeLine(Reader& r, Line& line) {
  const auto available = static_cast<std::size_t>(r.end - r.next);
  // A line of kLineCapacity bytes, and its newline.
  const std::size_t limit = std::min(available, kLineCapacity + 1);
  const std::size_t n = copyToNewline(r.next, limit, line.text);
  if (n == limit) return false;
  line.text[n] = '\0';
  line.overLong = false;
  r.next += n + 1;
  return true;
}

}  // namespace

void openWriter(Writer& w, int fd) {
  w.fd = fd;
  w.drain = nullptr;
  w.sink = nullptr;
  w.error = 0;
  w.used = 0;
  w.capacity = kWriteBufferSize;
}

void openDrainWriter(Writer& w, Drain drain, void* sink, std::size_t capacity) {
  w.fd = -1;
  w.drain = drain;
  w.sink = sink;
  w.error = 0;
  w.used = 0;
  w.capacity = std::clamp(capacity, kLongestNumberLine, kWriteBufferSize);
}

bool flush(Writer& w) {
  if (w.error != 0) {
    w.used = 0;
    return false;
  }
  if (w.fd < 0) {
    w.drain(w.sink, w.buffer, w.used);
    w.used = 0;
    return true;
  }
  const char* next = w.buffer;
  std::size_t left = w.used;
  w.used = 0;
  while (left > 0) {
    const ssize_t n = ::write(w.fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && wouldBlock(errno)) {
      const int error = waitUntilReady(w.fd, POLLOUT);
      if (error == 0) continue;
      errno = error;
    }
    if (n <= 0) {
      // A write that takes nothing would be retried for ever; GNU's tools call it a full device.
      w.error = n < 0 ? errno : ENOSPC;
      return false;
    }
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void putSlow(Writer& w, std::string_view bytes) {
  while (bytes.size() > w.capacity - w.used) {
    const std::size_t room = w.capacity - w.used;
    std::memcpy(w.buffer + w.used, bytes.data(), room);
    w.used += room;
    bytes.remove_prefix(room);
    flush(w);
  }
  std::memcpy(w.buffer + w.used, bytes.data(), bytes.size());
  w.used += bytes.size();
}

void putLine(Writer& w, std::string_view text) {
  put(w, text);
  put(w, "\n");
}

void putNumberLine(Writer& w, std::int32_t value) {
  // With room for the longest line this can make, the digits go straight into the buffer.
  if (w.capacity - w.used < kLongestNumberLine) flush(w);
  char* start = w.buffer + w.used;
  char* end = std::to_chars(start, start + kLongestNumberLine, value).ptr;
  *end++ = '\n';
  w.used += static_cast<std::size_t>(end - start);
}

void openReader(Reader& r, int fd, Writer* tie) {
  r.fd = fd;
  r.tie = tie;
  r.source = {};
  r.blockSize = kReadBufferSize;
  r.sourceError = 0;
  r.ended = false;
  r.error = 0;
  r.next = r.buffer;
  r.end = r.buffer;
}

void openStringReader(Reader& r, std::string_view bytes, std::size_t blockSize, int error) {
  openReader(r, -1, nullptr);
  r.source = bytes;
  r.sourceError = error;
  r.blockSize = std::clamp<std::size_t>(blockSize, 1, kReadBufferSize);
}

bool readLine(Reader& r, Line& line) {
  if (r.next == r.end && !refill(r)) return false;
  if (takeWholeLine(r, line)) return true;
  std::size_t length = 0;
  bool overflowed = false;
  line.overflowLead = ' ';
  // Each pass takes the buffered bytes up to the newline, or all of them; in the second case the
  // line goes on in the next block.
  while (!(overflowed ? dropBytes(r, line) : keepBytes(r, line, length, overflowed))) {
    if (refill(r)) continue;
    // Input that ends without a final newline still ends its last line; a line whose end was
    // never read because reading or writing failed is incomplete, and is dropped.
    if (!r.ended) return false;
    break;
  }
  line.text[length] = '\0';
  line.overLong = overflowed && std::memchr(line.text, '\0', kLineCapacity) == nullptr;
  return true;
}

}  // namespace pila
