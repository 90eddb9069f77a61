#include "writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "descriptor.h"

namespace pila {

namespace {

// Fills in `w`, empty, flushing whenever `capacity` bytes are waiting.
void openWith(Writer& w, int fd, Drain drain, void* sink, std::size_t capacity) {
  w.fd = fd;
  w.drain = drain;
  w.sink = sink;
  w.error = 0;
  w.cursor = w.buffer;
  w.limit = w.buffer + std::clamp(capacity, kLongestNumberLine, kWriteBufferSize);
}

}  // namespace

void openWriter(Writer& w, int fd) { openWith(w, fd, nullptr, nullptr, kWriteBufferSize); }

void openDrainWriter(Writer& w, Drain drain, void* sink, std::size_t capacity) {
  openWith(w, -1, drain, sink, capacity);
}

bool flush(Writer& w) {
  const char* next = w.buffer;
  auto left = static_cast<std::size_t>(w.cursor - w.buffer);
  w.cursor = w.buffer;
  if (w.error != 0) return false;
  if (w.fd < 0) {
    w.drain(w.sink, next, left);
    return true;
  }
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
  // Bytes put past the limit go out first: from here on there is room, or none, never less.
  flushIfPastLimit(w);
  for (;;) {
    const auto room = static_cast<std::size_t>(w.limit - w.cursor);
    if (bytes.size() <= room) break;
    std::memcpy(w.cursor, bytes.data(), room);
    w.cursor += room;
    bytes.remove_prefix(room);
    flush(w);
  }
  std::memcpy(w.cursor, bytes.data(), bytes.size());
  w.cursor += bytes.size();
}

int closeWriter(Writer& w) {
  flush(w);
  const int closeError = ::close(w.fd) == 0 || errno == EINTR ? 0 : errno;
  return w.error != 0 ? w.error : closeError;
}

int reportFailure(std::string_view what, int error) {
  std::fprintf(stderr, "pila: %.*s: %s\n", static_cast<int>(what.size()), what.data(),
               std::strerror(error));
  return 1;
}

void putLine(Writer& w, std::string_view text) {
  put(w, text);
  put(w, "\n");
}

}  // namespace pila
