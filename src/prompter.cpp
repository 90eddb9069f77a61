#include "prompter.h"

namespace pila {

bool promptAndReadLine(Reader& in, Writer& out, Line& line) {
  put(out, kPrompt);
  // The prompt's flush may have failed, and the line may be in the buffer already.
  if (writeError(out) != 0) return false;
  return readLine(in, line);
}

}  // namespace pila
