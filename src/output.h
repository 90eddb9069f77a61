// Buffered output: everything pila writes to its standard output goes through a Writer, so that
// bulk input costs one write per buffer, not one per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline constexpr std::size_t kWriteBufferSize = 64 * 1024;

// The destination of pila's output. Fill it in with openWriter or openStringWriter; it refers to
// its own buffer, so it is used in place and never copied.
struct Writer {
  int fd;             // file descriptor that flush writes to, or -1 to append to `sink`
  std::string* sink;  // with fd == -1, the string that receives the bytes
  int error;          // errno of the first failed write, 0 while none has failed
  std::size_t used;   // bytes waiting in `buffer`
  char buffer[kWriteBufferSize];
};

// Makes `w` write to the open file descriptor `fd`.
void openWriter(Writer& w, int fd);

// Makes `w` append everything it writes to `sink`, which must outlive it.
void openStringWriter(Writer& w, std::string& sink);

// Buffers `text` followed by a newline.
void putLine(Writer& w, std::string_view text);

// Buffers the signed decimal form of `value` followed by a newline: the bytes of printf("%d\n").
void putNumberLine(Writer& w, std::int32_t value);

// Writes out everything buffered. Returns false, and leaves w.error set, if this or an earlier
// write failed; after a failure, buffered bytes are dropped instead of written.
bool flush(Writer& w);

// Buffers `bytes` when they do not fit in what is left of the buffer, flushing as it fills.
void putSlow(Writer& w, std::string_view bytes);

// Buffers `bytes`, flushing as the buffer fills. Every prompt goes through here, so the common
// case, room in the buffer, is inline.
inline void put(Writer& w, std::string_view bytes) {
  if (bytes.size() > kWriteBufferSize - w.used) {
    putSlow(w, bytes);
    return;
  }
  std::memcpy(w.buffer + w.used, bytes.data(), bytes.size());
  w.used += bytes.size();
}
