// The prompter: the lines of a session, each taken after its prompt is written. It owns what
// taking a line costs: the reader's place among the lines that lie whole in its buffer, the
// prompt, the writer's slack that prompts go into unchecked, the hand-off to the reader for every
// other line, and the look at the writer that stops a session once its output has failed.
#pragma once

#include <string_view>

#include "reader.h"
#include "writer.h"

namespace pila {

// The lines of one session: a reader, the writer that its prompts go to, and the reader's place,
// held here. Made by startPrompting; `in` and `out` are used only through it while it is in use.
struct Prompter;

// Starts taking the lines of `in`, prompting for each on `out`, both of which must outlive it.
inline Prompter startPrompting(Reader& in, Writer& out);

// Writes the prompt for the next line and takes that line into `line`. Returns false, with no
// line, at the end of input, after a read error, or once a write has failed (readError and
// writeError tell which). A write that fails while a line is handled stops the session here, by
// the time its input's next window of lines, or its next read, begins.
inline bool nextLine(Prompter& p, Line& line);

// Implementation details follow.

inline constexpr std::string_view kPrompt = "> ";

struct Prompter {
  Reader* in;
  Writer* out;
  // The reader's place, in the caller's locals, so that a line's place stays in registers.
  ReaderPlace place;
};

// nextLine for a line that takeWholeLine cannot take: it lies across reads, or is a window long or
// longer, or is not read yet.
[[gnu::noinline]] bool promptAndReadLine(Reader& in, Writer& out, Line& line);

inline Prompter startPrompting(Reader& in, Writer& out) { return {&in, &out, placeOf(in)}; }

inline bool nextLine(Prompter& p, Line& line) {
  // The prompts of the lines of one window of the reader's buffer go into the writer unchecked:
  // it is brought within its limit as each window begins, and its slack holds the rest.
  static_assert(kNewlineWindow * kPrompt.size() <= kWriteSlack);
  if (isAtWindowEnd(p.place)) [[unlikely]] {
    if (!flushIfPastLimit(*p.out)) return false;
  }
  if (takeWholeLine(p.place, line)) [[likely]] {
    // The line was there before its prompt was written: the bytes come out in the same order.
    putUnchecked(*p.out, kPrompt);
    return true;
  }
  setPlace(*p.in, p.place);
  // Read into a line of its own, then copied, so that `line` need not live in memory for every
  // line where the call is not inlined.
  Line read;
  const bool taken = promptAndReadLine(*p.in, *p.out, read);
  p.place = placeOf(*p.in);
  line = read;
  return taken;
}

}  // namespace pila
