#include "reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "descriptor.h"
#include "lanes.h"
#include "writer.h"

// PILA_PORTABLE selects the portable newline search even where SSE2 is at hand, so that the loop
// every other architecture runs is tested on x86-64 too.
#if defined(__SSE2__) && !defined(PILA_PORTABLE)
#define PILA_SSE2_NEWLINES
#include <emmintrin.h>
#endif

namespace pila {

namespace {

// Returns the offset of the first newline among the `available` bytes at `from`, or `available`
// if there is none.
std::size_t findNewline(const char* from, std::size_t available) {
  const void* newline = std::memchr(from, '\n', available);
  return newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - from)
                            : available;
}

// Takes up to r.blockSize bytes of the string source into the buffer, as read(2) would.
ssize_t takeFromSource(Reader& r) {
  if (r.source.empty() && r.sourceError != 0) {
    errno = r.sourceError;
    return -1;
  }
  const std::size_t n = std::min(r.blockSize, r.source.size());
  std::memcpy(bufferOf(r), r.source.data(), n);
  // Not remove_prefix: under _GLIBCXX_ASSERTIONS (Fedora's flags) it checks n against the size,
  // as std::min already has, with a function of the C++ library that pila would then need.
  r.source = std::string_view(r.source.data() + n, r.source.size() - n);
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
    const ssize_t n = r.fd >= 0 ? ::read(r.fd, bufferOf(r), r.blockSize) : takeFromSource(r);
    if (n > 0) {
      r.next = bufferOf(r);
      r.end = bufferOf(r) + n;
      // What a window reads past the end holds no newline, and no byte left from earlier reads.
      std::memset(bufferOf(r) + n, 0, kNewlineWindow);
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

// takeWholeLine from the reader's own place.
bool takeWholeLineFromReader(Reader& r, Line& line) {
  ReaderPlace place = placeOf(r);
  const bool taken = takeWholeLine(place, line);
  setPlace(r, place);
  return taken;
}

// Drops the buffered bytes of a cut line up to its newline, remembering in `lead` the first one
// that is not a space, while `lead` is still a space. Returns true when it consumed the newline.
bool dropBytes(Reader& r, char& lead) {
  const auto available = static_cast<std::size_t>(r.end - r.next);
  const char* stop = r.next + findNewline(r.next, available);
  if (lead == ' ') {
    const char* found = std::find_if(r.next, stop, [](char c) { return c != ' '; });
    if (found != stop) lead = *found;
  }
  r.next = stop != r.end ? stop + 1 : r.end;
  return stop != r.end;
}

// Moves the buffered bytes of the line into gatheredOf(r), of which `length` are filled, up to its
// newline. Returns true when it consumed the newline. A byte that finds gatheredOf(r) full sets
// `cut`; from there on the line's bytes are dropped, and `lead` is their first non-space.
bool keepBytes(Reader& r, std::size_t& length, bool& cut, char& lead) {
  const auto available = static_cast<std::size_t>(r.end - r.next);
  const std::size_t n = findNewline(r.next, std::min(available, kLineCapacity - length));
  // findNewline returns at most the count it is given, so the copy ends within gatheredOf(r).
  std::memcpy(gatheredOf(r) + length, r.next, n);
  length += n;
  r.next += n;
  // Stopped at a newline, or with gatheredOf(r) full and the newline next.
  if (r.next != r.end && *r.next == '\n') {
    ++r.next;
    return true;
  }
  if (r.next == r.end) return false;  // the line goes on in the next block
  cut = true;
  return dropBytes(r, lead);
}

}  // namespace

std::uint64_t newlinesAt(const char* window) {
  std::uint64_t found = 0;
#ifdef PILA_SSE2_NEWLINES
  // SSE2 is part of every x86-64: four compares of 16 bytes, written out, since not every
  // builder's flags unroll the loop.
  static_assert(kNewlineWindow == 4 * 16);
  const __m128i newline = _mm_set1_epi8('\n');
  const auto hitsAt = [&](std::size_t i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + i));
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)))}
           << i;
  };
  found = hitsAt(0) | hitsAt(16) | hitsAt(32) | hitsAt(48);
#else
  for (std::size_t i = 0; i < kNewlineWindow; i += 8) {
    found |= std::uint64_t{laneBits(zeroLanes(loadLanes(window + i) ^ everyLane('\n')))} << i;
  }
#endif
  return found;
}

void openReader(Reader& r, int fd, Writer* tie) {
  // What is read around a line before the first read, or past a short gathered line, is then
  // zeros rather than memory never written; and so is the window at the empty buffer's end.
  std::memset(r.bytes, 0, kLineMargin + kGatheredSize + kNewlineWindow);
  r.fd = fd;
  r.tie = tie;
  r.source = {};
  r.blockSize = kReadBufferSize;
  r.sourceError = 0;
  r.ended = false;
  r.error = 0;
  r.next = bufferOf(r);
  r.end = bufferOf(r);
  r.window = bufferOf(r);
  r.newlines = 0;
}

void openStringReader(Reader& r, std::string_view bytes, std::size_t blockSize, int error) {
  openReader(r, -1, nullptr);
  r.source = bytes;
  r.sourceError = error;
  r.blockSize = std::clamp<std::size_t>(blockSize, 1, kReadBufferSize);
}

bool readLine(Reader& r, Line& line) {
  if (takeWholeLineFromReader(r, line)) return true;
  if (r.next == r.end) {
    if (!refill(r)) return false;
    if (takeWholeLineFromReader(r, line)) return true;
  }
  // takeWholeLine has left no window: the next one it takes begins after the bytes taken below.
  std::size_t length = 0;
  bool cut = false;
  char lead = ' ';
  // Each pass takes the buffered bytes up to the newline, or all of them; in the second case the
  // line goes on in the next block.
  while (!(cut ? dropBytes(r, lead) : keepBytes(r, length, cut, lead))) {
    if (refill(r)) continue;
    // Input that ends without a final newline still ends its last line; a line whose end was
    // never read because reading or writing failed is incomplete, and is dropped.
    if (!r.ended) return false;
    break;
  }
  // What follows the gathered bytes says how the line ended.
  gatheredOf(r)[length] = cut ? lead : '\n';
  line.text = gatheredOf(r);
  line.length = length;
  return true;
}

}  // namespace pila
