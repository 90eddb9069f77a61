// The console: pila's main loop. It owns the stack for the whole run, prompts, reads and
// classifies each line, pushes numbers and in-stack commands, hands direct commands to the
// interpreter, and ends on x or at the end of input.
#pragma once

#include "reader.h"
#include "writer.h"

namespace pila {

// How a run ended.
enum class RunEnd {
  Exit,          // a line whose first non-space character is x
  EndOfInput,    // input ran out before any such line
  ReadFailure,   // reading failed: readError(in)
  WriteFailure,  // writing failed: writeError(out)
};

// Runs the calculator on the lines of `in`, writing prompts, messages and listings to `out`.
// Every node it allocates is freed before it returns. What it wrote last may still be buffered
// in `out`: the caller flushes.
RunEnd runConsole(Reader& in, Writer& out);

}  // namespace pila
