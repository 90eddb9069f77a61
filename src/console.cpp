#include "console.h"

#include "input.h"
#include "interpreter.h"
#include "stack.h"

namespace pila {

namespace {

constexpr std::string_view kPrompt = "> ";
constexpr std::string_view kInvalidInputMessage = "> Error: Invalid input!";
constexpr std::string_view kOutOfRangeMessage = "> Error: Number out of range!";

// Acts on one line. Returns true when the line ends the run: whatever its class, that is when its
// first non-space character is x.
bool handleLine(Stack S, const Line& line, Writer& out) {
  int firstIdx = -1;
  if (line.overLong) {
    // Too long to be anything but invalid. Its first non-space character may lie past the part
    // that was kept.
    putLine(out, kInvalidInputMessage);
    firstIdx = getFirstNonSpaceIdx(line.text, line.length);
    return (firstIdx >= 0 ? line.text[firstIdx] : line.overflowLead) == 'x';
  }
  std::int32_t number = 0;
  switch (checkInput(line.text, line.length, &firstIdx, &number)) {
    case LineClass::NUMBER_LINE:
      if (number != kOutOfRange) {
        push(S, number);
      } else {
        putLine(out, kOutOfRangeMessage);
      }
      break;
    case LineClass::COMMAND_LINE: {
      const char c = line.text[firstIdx];
      if (isInStackCommand(c)) {
        push(S, toInt(c));
      } else {
        applyCommand(c, S, out);
      }
      break;
    }
    case LineClass::INVALID_LINE:
      putLine(out, kInvalidInputMessage);
      break;
    case LineClass::BLANK_LINE:
      break;
  }
  return firstIdx >= 0 && line.text[firstIdx] == 'x';
}

RunEnd runLoop(Stack S, Reader& in, Writer& out) {
  Line line;
  for (;;) {
    put(out, kPrompt);
    if (!readLine(in, line)) {
      // A reader tied to `out` stops once `out` has failed; that is no end of input.
      if (out.error != 0) return RunEnd::WriteFailure;
      return in.error != 0 ? RunEnd::ReadFailure : RunEnd::EndOfInput;
    }
    const bool ends = handleLine(S, line, out);
    // Once output has failed, nothing more can be shown: stop reading.
    if (out.error != 0) return RunEnd::WriteFailure;
    if (ends) return RunEnd::Exit;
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
