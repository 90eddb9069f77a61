#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

void openWriter(Writer& w, int fd) {
  w.fd = fd;
  w.sink = nullptr;
  w.error = 0;
  w.used = 0;
}

void openStringWriter(Writer& w, std::string& sink) {
  w.fd = -1;
  w.sink = &sink;
  w.error = 0;
  w.used = 0;
}

void putSlow(Writer& w, std::string_view bytes) {
  while (bytes.size() > kWriteBufferSize - w.used) {
    const std::size_t room = kWriteBufferSize - w.used;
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
  // "-2147483648\n" is the longest line this can make; with room for it, the digits go straight
  // into the buffer.
  constexpr std::size_t kLongest = 12;
  if (kWriteBufferSize - w.used < kLongest) flush(w);
  char* start = w.buffer + w.used;
  char* end = std::to_chars(start, start + kLongest, value).ptr;
  *end++ = '\n';
  w.used += static_cast<std::size_t>(end - start);
}

bool flush(Writer& w) {
  if (w.error != 0) {
    w.used = 0;
    return false;
  }
  if (w.fd < 0) {
    w.sink->append(w.buffer, w.used);
    w.used = 0;
    return true;
  }
  const char* next = w.buffer;
  std::size_t left = w.used;
  w.used = 0;
  while (left > 0) {
    const ssize_t n = ::write(w.fd, next, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      w.error = errno;
      return false;
    }
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}
