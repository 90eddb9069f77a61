// The reader: standard input split into lines. Input is read in large blocks, and each line is
// handed on where it lies in the read buffer; only a line that lies across two reads, or one of
// kNewlineWindow bytes or more, is gathered into the reader's own room (of an over-long line, the
// bytes that are kept). A reader may be tied to a writer, as std::cin is to std::cout: the writer
// is flushed before every read that may wait, and once the writer has failed nothing more is read.
//
// Nearly every line lies whole in the buffer. The caller takes those with takeWholeLine, holding
// the reader's place in a ReaderPlace of its own, and readLine takes the rest. The reader hands on
// bytes: what a line means, a zero byte in it included, is for the caller to say.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pila {

// The most bytes of a line that the reader keeps; a longer line is cut short there.
inline constexpr std::size_t kLineCapacity = 103;

inline constexpr std::size_t kReadBufferSize = 128 * 1024;

// Every line's bytes can be read this far on either side of its start: kLineMargin bytes before
// `text`, and kLineMargin from `text` on, whatever its length. What lies outside the line is not
// the line's, and may be anything.
inline constexpr std::size_t kLineMargin = 16;

// Newlines are found this many bytes at a time: takeWholeLine takes at most this many lines from
// one window of the buffer before it must look at the next.
inline constexpr std::size_t kNewlineWindow = 64;

// One line of input, without its newline.
struct Line {
  // The line's bytes: where they lie in the reader's buffer, or where the reader gathered them.
  // Valid until the next line is taken. One more byte is always there to read, text[length]:
  // the newline that ended the line, or for a line cut short, what isCut says.
  const char* text;
  std::size_t length;  // bytes of `text`, at most kLineCapacity
};

// Returns true when more than kLineCapacity bytes came before the line's newline: `text` holds
// the first kLineCapacity, and the rest were dropped.
inline bool isCut(const Line& line);

// Returns the first dropped byte of a cut line that is not a space, or a space if all were.
// REQUIRES: isCut(line).
inline char firstPastCut(const Line& line);

// A source of input lines. Fill it in with openReader (or, in tests, openStringReader); it refers
// to its own buffer, so it is used in place and never copied.
struct Reader;

// The writer that a reader flushes (writer.h).
struct Writer;

// Makes `r` read from the open file descriptor `fd`, tied to `tie` (or to nothing).
void openReader(Reader& r, int fd, Writer* tie);

// Test seam: makes `r` read `bytes`, at most `blockSize` of them at a time as a pipe might give
// them, and then report the end of input, or fail with `error` if it is not 0. Untied. `bytes`
// must outlive `r`. REQUIRES: 0 < blockSize <= kReadBufferSize.
void openStringReader(Reader& r, std::string_view bytes, std::size_t blockSize = kReadBufferSize,
                      int error = 0);

// Reads the next line into `line`, however long the line is, without growing memory. The last
// line counts even without a newline. Returns false, with no line, at the end of input, after a
// read error (readError tells) or once the tied writer has failed; a line left unfinished by a
// failure is dropped, not returned.
bool readLine(Reader& r, Line& line);

// Returns the errno of the read that failed, or 0 while none has.
inline int readError(const Reader& r);

// A reader's place among the lines that lie whole in its buffer, held in the caller's locals:
// there it stays in registers, since the bytes a line's work stores cannot alias it, as they can
// alias the reader's own fields. While the caller holds the place, the reader is read only
// through takeWholeLine, and not changed.
struct ReaderPlace;

// Returns the place of `r`, for takeWholeLine.
inline ReaderPlace placeOf(const Reader& r);

// Gives the place that takeWholeLine reached back to `r`, before readLine is called.
inline void setPlace(Reader& r, const ReaderPlace& place);

// Takes the next line into `line`, from `place`, when it lies whole in the buffer and is shorter
// than kNewlineWindow. Returns false, having taken nothing and with no window left, for any other
// line: readLine takes it.
inline bool takeWholeLine(ReaderPlace& place, Line& line);

// Returns true when `place` has no more newlines in its window: the next takeWholeLine looks
// further.
inline bool isAtWindowEnd(const ReaderPlace& place);

// Implementation details follow.

// The room for a gathered line and the byte that follows it.
inline constexpr std::size_t kGatheredSize = kLineCapacity + 1;
static_assert(kGatheredSize >= kLineMargin, "a gathered line has its margin in the room");

struct Reader {
  int fd;                   // file descriptor to read, or -1 to take the bytes of `source`
  Writer* tie;              // flushed before every read from fd; nullptr for none
  std::string_view source;  // with fd == -1, the bytes not yet taken
  std::size_t blockSize;    // the most bytes one read takes
  int sourceError;          // with fd == -1, the errno that follows `source`, or 0 for its end
  bool ended;               // the end of input was seen: nothing more is read
  int error;                // errno of a failed read, 0 while none has failed
  const char* next;         // the unread bytes of the buffer are [next, end)
  const char* end;
  // Bit i of `newlines` is set when window[i] is a newline at or after `next` that no line has
  // taken yet.
  const char* window;
  std::uint64_t newlines;
  // Where lines lie, in one array so that every line has kLineMargin bytes to read on either
  // side: a margin, the gathered line (gatheredOf), then the read buffer (bufferOf), which a
  // window may read up to kNewlineWindow - 1 bytes past `end`, into zeros.
  char bytes[kLineMargin + kGatheredSize + kReadBufferSize + kNewlineWindow];
};

// Returns where `r` gathers a line that lies across two reads, or an over-long one's start: room
// for kLineCapacity bytes and the byte that follows.
inline char* gatheredOf(Reader& r) { return r.bytes + kLineMargin; }

// Returns the read buffer of `r`: kReadBufferSize bytes.
inline char* bufferOf(Reader& r) { return r.bytes + kLineMargin + kGatheredSize; }

struct ReaderPlace {
  const char* next;  // as in Reader
  const char* window;
  std::uint64_t newlines;
};

// Returns the newlines among the kNewlineWindow bytes at `window`: bit i for window[i].
std::uint64_t newlinesAt(const char* window);

// A cut line is followed by a dropped byte, never by its newline.
inline bool isCut(const Line& line) { return line.text[line.length] != '\n'; }

inline char firstPastCut(const Line& line) { return line.text[line.length]; }

inline int readError(const Reader& r) { return r.error; }

inline ReaderPlace placeOf(const Reader& r) { return {r.next, r.window, r.newlines}; }

inline void setPlace(Reader& r, const ReaderPlace& place) {
  r.next = place.next;
  r.window = place.window;
  r.newlines = place.newlines;
}

inline bool isAtWindowEnd(const ReaderPlace& place) { return place.newlines == 0; }

inline bool takeWholeLine(ReaderPlace& place, Line& line) {
  if (place.newlines == 0) [[unlikely]] {
    // The next window begins where the next line does, so a line that ends within it is shorter
    // than the window: never cut, and read whole, as the bytes past the buffer's end hold no
    // newline. A longer line, or one not read whole, is readLine's.
    place.window = place.next;
    place.newlines = newlinesAt(place.window);
    if (place.newlines == 0) return false;
  }
  const char* newline = place.window + std::countr_zero(place.newlines);
  place.newlines &= place.newlines - 1;
  line.text = place.next;
  line.length = static_cast<std::size_t>(newline - place.next);
  place.next = newline + 1;
  return true;
}

static_assert(kNewlineWindow <= kLineCapacity, "a line within one window is never cut");

}  // namespace pila
