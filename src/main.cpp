// pila: an interactive integer stack calculator. Reads lines from standard input and writes
// prompts, messages and listings to standard output; an argument is answered (arguments.h).
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

#include "arguments.h"
#include "console.h"
#include "reader.h"
#include "writer.h"

// Allocation failure is an assertion in every build type, as in the stack module.
#undef NDEBUG
#include <cassert>

namespace {

// Ends the prompt's line at a terminal, so that what follows (the shell's prompt, a diagnostic)
// starts on a line of its own.
void endPromptLine(pila::Writer& out) {
  if (isatty(STDOUT_FILENO)) pila::put(out, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A command line is answered before anything else is done: the session's path tests argc alone.
  if (argc > 1) {
    return pila::answerArguments(argc, argv);
  }
  // The heap grows by what is asked of it and no more. By default glibc's grows by 128 KiB extra,
  // and when that much is no longer to be had even a small request fails: with the address space
  // nearly exhausted, the few bytes the assertion's diagnostic needs must still be found after a
  // large allocation has failed. C libraries without mallopt (musl) do without it: musl's heap
  // grows by what is asked, and its assertion writes to standard error with no allocation.
#ifdef PILA_HAVE_MALLOPT
  mallopt(M_TOP_PAD, 0);
#endif
  // The two buffers share one block on the heap: on main's stack they would push the stack so
  // deep that, with the address space exhausted, the assertion's own diagnostic could not grow
  // it further. malloc, not new: running out of memory is the assertion, never an exception.
  struct Streams {
    pila::Reader in;
    pila::Writer out;
  };
  auto* streams = static_cast<Streams*>(std::malloc(sizeof(Streams)));
  assert(streams != nullptr);
  pila::Writer& out = streams->out;
  pila::Reader& in = streams->in;
  pila::openWriter(out, STDOUT_FILENO);
  pila::openReader(in, STDIN_FILENO, &out);

  const pila::RunEnd end = pila::runConsole(in, out);
  if (end == pila::RunEnd::EndOfInput || end == pila::RunEnd::ReadFailure) endPromptLine(out);
  const int readError = pila::readError(in);
  const int writeError = pila::closeWriter(out);
  // Reading stops once a write has failed, so a read error, if any, came first.
  int status = 0;
  if (readError != 0) {
    status = pila::reportFailure("read error", readError);
  } else if (writeError != 0) {
    status = pila::reportFailure("write error", writeError);
  }
  std::free(streams);
  return status;
}
