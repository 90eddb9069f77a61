// The byte streams: a Reader that splits standard input into lines, and a Writer that buffers
// standard output. A reader may be tied to a writer, as std::cin is to std::cout: the writer is
// flushed before every read that may wait, and once the writer has failed nothing more is read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pila {

// The most bytes a line may have before its newline; a longer line is rejected whole.
inline constexpr std::size_t kLineCapacity = 103;

inline constexpr std::size_t kReadBufferSize = 128 * 1024;
inline constexpr std::size_t kNewlineWindow = 64;
static_assert(kNewlineWindow <= kLineCapacity, "a line within one window is never over-long");
inline constexpr std::size_t kWriteBufferSize = 64 * 1024;

// The room putNumberLine needs: "-2147483648\n". A writer's capacity is never less.
inline constexpr std::size_t kLongestNumberLine = 12;

// The bytes past a writer's limit that putPastLimit may fill: two for each line of one newline
// window, room for the prompts of all its lines.
inline constexpr std::size_t kWriteSlack = 2 * kNewlineWindow;

// With no file descriptor, where a writer's flushed bytes go: drain(sink, bytes, count).
using Drain = void (*)(void* sink, const char* bytes, std::size_t count);

// The destination of pila's output. Fill it in with openWriter, openDrainWriter or
// openStringWriter; it refers to its own buffer, so it is used in place and never copied.
struct Writer {
  int fd;        // file descriptor that flush writes to, or -1 to hand the bytes to `drain`
  Drain drain;   // with fd == -1, what takes the flushed bytes; it must not fail
  void* sink;    // with fd == -1, what `drain` is given
  int error;     // errno of the first failed write, 0 while none has failed
  char* cursor;  // where the next byte goes: [buffer, cursor) are waiting
  char* limit;   // flush when the bytes waiting reach it; only putPastLimit goes beyond
  char buffer[kWriteBufferSize + kWriteSlack];
};

// Makes `w` write to the open file descriptor `fd`.
void openWriter(Writer& w, int fd);

// Makes `w` hand everything it writes to drain(sink, ...), flushing whenever `capacity` bytes are
// waiting (and up to kWriteSlack more, from putPastLimit). REQUIRES: kLongestNumberLine <= capacity
// <= kWriteBufferSize.
void openDrainWriter(Writer& w, Drain drain, void* sink, std::size_t capacity = kWriteBufferSize);

// Makes `w` append everything it writes to `sink`, which must outlive it, flushing whenever
// `capacity` bytes are waiting (and up to kWriteSlack more, from putPastLimit). REQUIRES:
// kLongestNumberLine <= capacity <= kWriteBufferSize. Inline, so that only the tests and the
// fuzzer, which write to strings, link std::string's code: pila itself needs nothing at run time
// beyond the C library.
inline void openStringWriter(Writer& w, std::string& sink,
                             std::size_t capacity = kWriteBufferSize) {
  const Drain append = [](void* to, const char* bytes, std::size_t count) {
    static_cast<std::string*>(to)->append(bytes, count);
  };
  openDrainWriter(w, append, &sink, capacity);
}

// Writes out everything buffered. Returns false, and leaves w.error set, if this or an earlier
// write failed; after a failure, buffered bytes are dropped instead of written. A write that
// takes no bytes at all is a failure, ENOSPC.
bool flush(Writer& w);

// Buffers `bytes` when they do not fit in what is left of the buffer, flushing as it fills.
void putSlow(Writer& w, std::string_view bytes);

// Buffers `bytes`, for which the buffer has room. REQUIRES: bytes.size() <= w.limit - w.cursor.
inline void putInRoom(Writer& w, std::string_view bytes) {
  // `cursor` is read once: the bytes stored could otherwise alias it.
  char* cursor = w.cursor;
  std::memcpy(cursor, bytes.data(), bytes.size());
  w.cursor = cursor + bytes.size();
}

// Buffers `bytes`, two at most, without looking at the room left: they may go past the limit,
// into the slack. REQUIRES: bytes.size() <= kWriteSlack / kNewlineWindow, and at most
// kNewlineWindow puts this way since `w` was last within its limit (after keepWithinLimit or any
// other put).
inline void putPastLimit(Writer& w, std::string_view bytes) { putInRoom(w, bytes); }

// Flushes `w` if bytes put past its limit are waiting, so that putPastLimit has its slack again.
// Returns false if this or an earlier write failed.
inline bool keepWithinLimit(Writer& w) {
  if (w.cursor > w.limit) [[unlikely]]
    return flush(w);
  return w.error == 0;
}

// Buffers `bytes`, flushing as the buffer fills. Every message goes through here, so the common
// case, room in the buffer, is inline. It leaves `w` within its limit.
inline void put(Writer& w, std::string_view bytes) {
  // Signed: the cursor may lie past the limit, in the slack.
  if (static_cast<std::ptrdiff_t>(bytes.size()) > w.limit - w.cursor) {
    putSlow(w, bytes);
    return;
  }
  putInRoom(w, bytes);
}

// Buffers `text` followed by a newline.
void putLine(Writer& w, std::string_view text);

// "00" to "99", for numbers written two digits at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Stores the two digits of `pair`, 0 to 99, at `to`, as one two-byte copy. Unchecked: `to` lies
// within the scratch line of putNumberLine, which has room for the longest number line, and the
// fortified memcpy, which cannot see that, would check every pair.
inline void putDigitPair(char* to, std::uint32_t pair) {
  __builtin_memcpy(to, kDigitPairs + 2 * pair, 2);
}

// Buffers the signed decimal form of `value` followed by a newline: the bytes of printf("%d\n").
// Inline: a listing writes one for every number entry.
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

// One line of input, without its newline.
struct Line {
  // The line's bytes: where they lie in the reader's buffer, or where the reader gathered a line
  // that lies across two reads. Valid until the next readLine. A line ends at its first zero
  // byte, if it has one: nothing after it is seen by classification or conversion.
  const char* text;
  std::size_t length;  // bytes of `text`, at most kLineCapacity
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
  int fd;                   // file descriptor to read, or -1 to take the bytes of `source`
  Writer* tie;              // flushed before every read from fd; nullptr for none
  std::string_view source;  // with fd == -1, the bytes not yet taken
  std::size_t blockSize;    // the most bytes one read takes
  int sourceError;          // with fd == -1, the errno that follows `source`, or 0 for its end
  bool ended;               // the end of input was seen: nothing more is read
  int error;                // errno of a failed read, 0 while none has failed
  const char* next;         // the unread bytes of `buffer` are [next, end)
  const char* end;
  // Newlines are found a window of kNewlineWindow bytes at a time: bit i of `newlines` is set
  // when window[i] is a newline at or after `next` that no line has taken yet.
  const char* window;
  std::uint64_t newlines;
  char gathered[kLineCapacity];  // a line that lies across two reads, or an over-long one's start
  // A window may reach up to kNewlineWindow - 1 bytes past `end`: those bytes are zeros.
  char buffer[kReadBufferSize + kNewlineWindow];
};

// Makes `r` read from the open file descriptor `fd`, tied to `tie` (or to nothing).
void openReader(Reader& r, int fd, Writer* tie);

// Makes `r` read `bytes`, at most `blockSize` of them at a time, and then report the end of
// input, or fail with `error` if it is not 0. Untied. `bytes` must outlive `r`.
// REQUIRES: 0 < blockSize <= kReadBufferSize.
void openStringReader(Reader& r, std::string_view bytes, std::size_t blockSize = kReadBufferSize,
                      int error = 0);

// A reader's place among the lines that lie whole in its buffer, held apart from the reader for a
// run of such lines. A copy in the caller's locals stays in registers: the bytes a line's work
// stores cannot alias it, as they can alias the reader's own fields. Between startLineRun and
// endLineRun the reader is read only through takeWholeLine, and not changed.
struct LineRun {
  const char* next;  // as in Reader
  const char* window;
  std::uint64_t newlines;
};

// Returns the place of `r`, for takeWholeLine.
inline LineRun startLineRun(const Reader& r) { return {r.next, r.window, r.newlines}; }

// Gives the place that takeWholeLine reached back to `r`.
inline void endLineRun(Reader& r, const LineRun& run) {
  r.next = run.next;
  r.window = run.window;
  r.newlines = run.newlines;
}

// Returns the newlines among the kNewlineWindow bytes at `window`: bit i for window[i].
std::uint64_t newlinesAt(const char* window);

// Takes the next line of `r`'s buffer into `line`, from the place `run`, when it lies whole in the
// buffer and is not over-long, as nearly every line does. Returns false, having taken nothing, for
// any other line: readLine takes it.
inline bool takeWholeLine(const Reader& r, LineRun& run, Line& line) {
  if (run.newlines == 0) [[unlikely]] {
    // No newline left in this window: the next one starts where it ends, if anything is there.
    const char* window = run.window;
    std::uint64_t newlines = 0;
    do {
      if (r.end - window <= static_cast<std::ptrdiff_t>(kNewlineWindow)) return false;
      window += kNewlineWindow;
      newlines = newlinesAt(window);
      // A newline past this window would end an over-long line: no use looking for it there.
    } while (newlines == 0 &&
             static_cast<std::size_t>(window + kNewlineWindow - run.next) <= kLineCapacity);
    // Only a line that began in an earlier window can be over-long: one that begins and ends in
    // the same window is shorter than the window, and so than kLineCapacity. (With no newline
    // found, countr_zero gives the window's width, and the test below fails the line too.) The
    // place moves on only with the line, so that a window with newlines always holds the start of
    // the next line.
    if (static_cast<std::size_t>(window + std::countr_zero(newlines) - run.next) > kLineCapacity) {
      return false;
    }
    run.window = window;
    run.newlines = newlines;
  }
  const char* newline = run.window + std::countr_zero(run.newlines);
  run.newlines &= run.newlines - 1;
  line.text = run.next;
  line.length = static_cast<std::size_t>(newline - run.next);
  line.overLong = false;
  run.next = newline + 1;
  return true;
}

// Reads the next line into `line`, however long the line is, without growing memory. The last
// line counts even without a newline. Returns false, with no line, at the end of input, after a
// read error (r.error is set) or once the tied writer has failed; a line cut short by a failure
// is dropped, not returned.
bool readLine(Reader& r, Line& line);

}  // namespace pila
