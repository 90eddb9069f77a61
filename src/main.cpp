// pila: an interactive integer stack calculator. Reads lines from standard input and writes
// prompts, messages and listings to standard output; takes no arguments.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "console.h"
#include "input.h"
#include "output.h"

int main() {
  // The two buffers share one block on the heap. On main's stack they would push the stack so
  // deep that, with the address space exhausted, the assertion's own diagnostic could not grow
  // it further; and a block this size is mapped on its own, so freeing it at the end does not
  // make the allocator sweep up every node freed before it.
  struct Streams {
    Reader in;
    Writer out;
  };
  const std::unique_ptr<Streams> streams(new Streams);
  Reader& in = streams->in;
  Writer& out = streams->out;
  openReader(in, STDIN_FILENO);
  openWriter(out, STDOUT_FILENO);

  const RunEnd end = runConsole(in, out);
  // Ending at end of input leaves the cursor after a prompt; at a terminal, give the shell's
  // prompt a line of its own.
  if (end == RunEnd::EndOfInput && isatty(STDOUT_FILENO)) put(out, "\n");
  flush(out);

  if (in.error != 0) {
    std::fprintf(stderr, "pila: read error: %s\n", std::strerror(in.error));
    return 1;
  }
  if (out.error != 0) {
    std::fprintf(stderr, "pila: write error: %s\n", std::strerror(out.error));
    return 1;
  }
  return 0;
}
