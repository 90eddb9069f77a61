// The writer: pila's buffered output, and the decimal form of its numbers. Bytes wait in the
// writer's buffer until it fills or the caller flushes; pila's reader flushes it before every
// read that may wait, so that what was written is on the screen first. Once a write has failed,
// the writer drops what it is given and every flush reports the failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pila {

inline constexpr std::size_t kWriteBufferSize = 64 * 1024;

// The room putNumberLine needs: "-2147483648\n". A writer's capacity is never less.
inline constexpr std::size_t kLongestNumberLine = 12;

// The bytes a writer keeps past its limit for putUnchecked, between two looks at the limit.
inline constexpr std::size_t kWriteSlack = 128;

// The destination of pila's output. Fill it in with openWriter (or, in tests, openDrainWriter or
// openStringWriter); it refers to its own buffer, so it is used in place and never copied.
struct Writer;

// With no file descriptor, where a writer's flushed bytes go: drain(sink, bytes, count).
using Drain = void (*)(void* sink, const char* bytes, std::size_t count);

// Makes `w` write to the open file descriptor `fd`.
void openWriter(Writer& w, int fd);

// Test seam: makes `w` hand everything it writes to drain(sink, ...), flushing whenever `capacity`
// bytes are waiting (and up to kWriteSlack more, from putUnchecked). REQUIRES: kLongestNumberLine
// <= capacity <= kWriteBufferSize.
void openDrainWriter(Writer& w, Drain drain, void* sink, std::size_t capacity = kWriteBufferSize);

// Test seam: openDrainWriter that appends to `sink`, which must outlive `w`. Inline, so that only
// the tests and the fuzzer link std::string's code: pila itself needs only the C library.
inline void openStringWriter(Writer& w, std::string& sink, std::size_t capacity = kWriteBufferSize);

// Writes out everything buffered. Returns false, and writeError tells why, if this or an earlier
// write failed; after a failure, buffered bytes are dropped instead of written. A write that
// takes no bytes at all is a failure, ENOSPC.
bool flush(Writer& w);

// Returns the errno of the first write that failed, or 0 while none has.
inline int writeError(const Writer& w);

// Flushes `w` and closes its file descriptor, where some file systems report a failed write only.
// Returns the errno of the first write that failed, or else of the close, or 0. An interrupted
// close has closed the descriptor all the same. REQUIRES: `w` was opened by openWriter.
int closeWriter(Writer& w);

// Writes "pila: WHAT: " and the text of the errno `error` as one line to standard error, as perror
// does. Returns 1, pila's exit status after a stream has failed. A failure to write the line has
// nowhere left to be reported.
int reportFailure(std::string_view what, int error);

// Buffers `bytes`, flushing as the buffer fills.
inline void put(Writer& w, std::string_view bytes);

// Buffers `text` followed by a newline.
void putLine(Writer& w, std::string_view text);

// Buffers the signed decimal form of `value` followed by a newline: the bytes of printf("%d\n").
inline void putNumberLine(Writer& w, std::int32_t value);

// Buffers `bytes` without looking at the room left: they may go past the writer's limit, into its
// slack. REQUIRES: at most kWriteSlack bytes put this way since `w` was last within its limit;
// flushIfPastLimit, and every other put, leave it within.
inline void putUnchecked(Writer& w, std::string_view bytes);

// Flushes `w` if bytes put unchecked lie past its limit, which leaves it within. Returns false if
// this or an earlier write failed.
inline bool flushIfPastLimit(Writer& w);

// Implementation details follow.

struct Writer {
  int fd;        // file descriptor that flush writes to, or -1 to hand the bytes to `drain`
  Drain drain;   // with fd == -1, what takes the flushed bytes; it must not fail
  void* sink;    // with fd == -1, what `drain` is given
  int error;     // errno of the first failed write, 0 while none has failed
  char* cursor;  // where the next byte goes: [buffer, cursor) are waiting
  char* limit;   // flush when the bytes waiting reach it; only putUnchecked goes beyond
  char buffer[kWriteBufferSize + kWriteSlack];
};

// put, when the bytes do not fit in what is left of the buffer.
void putSlow(Writer& w, std::string_view bytes);

inline void openStringWriter(Writer& w, std::string& sink, std::size_t capacity) {
  const Drain append = [](void* to, const char* bytes, std::size_t count) {
    static_cast<std::string*>(to)->append(bytes, count);
  };
  openDrainWriter(w, append, &sink, capacity);
}

inline int writeError(const Writer& w) { return w.error; }

// Every message goes through here, so the common case, room in the buffer, is inline.
inline void put(Writer& w, std::string_view bytes) {
  // Signed: the cursor may lie past the limit, in the slack.
  if (static_cast<std::ptrdiff_t>(bytes.size()) > w.limit - w.cursor) {
    putSlow(w, bytes);
    return;
  }
  putUnchecked(w, bytes);
}

inline void putUnchecked(Writer& w, std::string_view bytes) {
  // `cursor` is read once: the bytes stored could otherwise alias it.
  char* cursor = w.cursor;
  std::memcpy(cursor, bytes.data(), bytes.size());
  w.cursor = cursor + bytes.size();
}

inline bool flushIfPastLimit(Writer& w) {
  if (w.cursor > w.limit) [[unlikely]]
    return flush(w);
  return w.error == 0;
}

// "00" to "99", for numbers written two digits at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Stores the two digits of `pair`, 0 to 99, at `to`.
inline void putDigitPair(char* to, std::uint32_t pair) {
  // Not the fortified memcpy, which cannot see that `to` lies within putNumberLine's scratch and
  // would check every pair at level 3.
  // Widened before it is doubled, so that the load scales the index itself.
  __builtin_memcpy(to, kDigitPairs + 2 * std::size_t{pair}, 2);
}

inline void putNumberLine(Writer& w, std::int32_t value) {
  // With room for the longest line this can make, the line goes straight into the buffer.
  if (w.limit - w.cursor < static_cast<std::ptrdiff_t>(kLongestNumberLine)) flush(w);
  // The line is made from its end, two digits at a time, in a scratch twice its longest; then
  // the longest line's worth from its start is stored, so that no length need be known first.
  // What follows the line in the buffer is not yet output, and is written over later.
  char scratch[2 * kLongestNumberLine];
  char* const end = scratch + kLongestNumberLine;
  char* start = end;
  *--start = '\n';
  // As unsigned, so that the most negative value has a magnitude.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  while (magnitude >= 100) {
    start -= 2;
    putDigitPair(start, magnitude % 100);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    start -= 2;
    putDigitPair(start, magnitude);
  } else {
    *--start = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--start = '-';
  std::memcpy(w.cursor, start, kLongestNumberLine);
  w.cursor += end - start;
}

}  // namespace pila
