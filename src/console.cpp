#include "console.h"

#include "input.h"
#include "interpreter.h"
#include "reader.h"
#include "stack.h"
#include "writer.h"

namespace pila {

namespace {

constexpr std::string_view kPrompt = "> ";
// The prompts of one window's lines go into the writer unchecked (runLoop).
static_assert(kNewlineWindow * kPrompt.size() <= kWriteSlack);
// Messages with their newlines, each written with one put.
constexpr std::string_view kInvalidInputMessage = "> Error: Invalid input!\n";
constexpr std::string_view kOutOfRangeMessage = "> Error: Number out of range!\n";

// Returns true when the run ends after a line that wrote something, and sets `end` to how: once
// output has failed, nothing more can be shown, so reading stops; otherwise a line whose first
// non-space character is x ends the run.
bool endsAfterOutput(const Writer& out, bool startsWithX, RunEnd& end) {
  if (out.error != 0) {
    end = RunEnd::WriteFailure;
    return true;
  }
  end = RunEnd::Exit;
  return startsWithX;
}

// Acts on an over-long line. Returns true when the run ends there, and sets `end` to how.
bool handleOverLongLine(const Line& line, Writer& out, RunEnd& end) {
  // Too long to be anything but invalid. Its first non-space character may lie past the part that
  // was kept.
  put(out, kInvalidInputMessage);
  const int firstIdx = getFirstNonSpaceIdx(line.text, line.length);
  return endsAfterOutput(out, (firstIdx >= 0 ? line.text[firstIdx] : line.overflowLead) == 'x',
                         end);
}

// Acts on one line that is not over-long. Returns true when the run ends there, and sets `end` to
// how. A line that only pushes writes nothing and cannot start with x.
bool handleLine(Stack S, const Line& line, Writer& out, RunEnd& end) {
  int firstIdx = -1;
  std::int32_t number = 0;
  switch (checkInput(line.text, line.length, &firstIdx, &number)) {
    case LineClass::NUMBER_LINE:
      if (number != kOutOfRange) {
        push(S, number);
        return false;
      }
      put(out, kOutOfRangeMessage);
      return endsAfterOutput(out, false, end);
    case LineClass::COMMAND_LINE: {
      const char c = line.text[firstIdx];
      if (isInStackCommand(c)) {
        push(S, toInt(c));
        return false;
      }
      applyCommand(c, S, out);
      // An e writes one message at most: a write of it that fails is noticed with the next line
      // that writes, or when reading would begin again. Not looking for it here saves the sum
      // chain 2.5% of its instructions.
      if (c == 'e') return false;
      return endsAfterOutput(out, c == 'x', end);
    }
    case LineClass::INVALID_LINE:
      put(out, kInvalidInputMessage);
      return endsAfterOutput(out, line.text[firstIdx] == 'x', end);
    // The one class left, BLANK_LINE, which does nothing. A default rather than its case: with a
    // case for each of the four classes the switch keeps a fifth outcome, no class at all, that
    // coverage counts and no line can take. So the compiler no longer names a class added to
    // LineClass and missing here.
    default:
      return false;
  }
}

RunEnd runLoop(Stack S, Reader& in, Writer& out) {
  // The lines that lie whole in the read buffer are taken with the reader's place in `run`
  // (reader.h), and their prompts go into the writer unchecked: the writer is brought within its
  // limit as each window of lines begins, and its slack holds the prompts of a window's lines.
  LineRun run = startLineRun(in);
  Line line;
  for (;;) {
    if (isAtWindowEnd(run) && !keepWithinLimit(out)) return RunEnd::WriteFailure;
    if (takeWholeLine(in, run, line)) {
      // The line was there before its prompt was written: the bytes come out in the same order.
      putUnchecked(out, kPrompt);
    } else {
      // A line that lies across reads, or is over-long, or is not read yet.
      endLineRun(in, run);
      put(out, kPrompt);
      // The prompt's flush may have failed, and the line may be in the buffer already.
      if (out.error != 0) return RunEnd::WriteFailure;
      // Read into a line of its own, then copied: were `line`'s address handed to readLine, out
      // of line, `line` would live in memory for every line. Link-time optimisation sees through
      // it; without it, the copy keeps that build within 1.25 times the Release build's
      // instructions (1.31 without).
      Line slow;
      const bool read = readLine(in, slow);
      run = startLineRun(in);
      line = slow;
      if (!read) {
        // A reader tied to `out` stops once `out` has failed; that is no end of input.
        if (out.error != 0) return RunEnd::WriteFailure;
        return in.error != 0 ? RunEnd::ReadFailure : RunEnd::EndOfInput;
      }
      if (line.overLong) {
        RunEnd end = RunEnd::Exit;
        if (handleOverLongLine(line, out, end)) return end;
        continue;
      }
    }
    RunEnd end = RunEnd::Exit;
    if (handleLine(S, line, out, end)) return end;
  }
}

}  // namespace

RunEnd runConsole(Reader& in, Writer& out) {
  Stack S = createStack();
  const RunEnd end = runLoop(S, in, out);
  destroyStack(S);
  return end;
}

}  // namespace pila
