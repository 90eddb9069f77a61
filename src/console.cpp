#include "console.h"

#include "input.h"
#include "interpreter.h"
#include "prompter.h"
#include "stack.h"

namespace pila {

namespace {

// Messages with their newlines, each written with one put.
constexpr std::string_view kInvalidInputMessage = "> Error: Invalid input!\n";
constexpr std::string_view kOutOfRangeMessage = "> Error: Number out of range!\n";

// Acts on one line. Returns true when the run ends after it: its first non-space character is x.
bool handleLine(Stack S, const Line& line, Writer& out) {
  int firstIdx = -1;
  std::int32_t number = 0;
  switch (checkInput(line, &firstIdx, &number)) {  // LCOV_EXCL_BR_LINE: no class but these four
    case LineClass::NUMBER_LINE:
      // A number line starts with a digit, never with x.
      if (number != kOutOfRange) {
        push(S, number);
      } else {
        put(out, kOutOfRangeMessage);
      }
      return false;
    case LineClass::COMMAND_LINE: {
      const char c = line.text[firstIdx];
      if (isInStackCommand(c)) {
        push(S, toInt(c));
        return false;
      }
      applyCommand(c, S, out);
      return isExitCommand(c);
    }
    case LineClass::INVALID_LINE:
      put(out, kInvalidInputMessage);
      return isExitCommand(firstNonSpaceChar(line, firstIdx));
    case LineClass::BLANK_LINE:
      break;
  }
  return false;
}

RunEnd runLoop(Stack S, Reader& in, Writer& out) {
  Prompter lines = startPrompting(in, out);
  Line line;
  while (nextLine(lines, line)) {
    if (handleLine(S, line, out)) return writeError(out) != 0 ? RunEnd::WriteFailure : RunEnd::Exit;
  }
  if (writeError(out) != 0) return RunEnd::WriteFailure;
  return readError(in) != 0 ? RunEnd::ReadFailure : RunEnd::EndOfInput;
}

}  // namespace

RunEnd runConsole(Reader& in, Writer& out) {
  Stack S = createStack();
  const RunEnd end = runLoop(S, in, out);
  destroyStack(S);
  return end;
}

}  // namespace pila
