#include "arguments.h"

#include <unistd.h>

#include <string_view>

#include "writer.h"

namespace pila {

namespace {

// Kept to 80 columns: it is read at a terminal. Arrays, not string_views, which would hold
// pointers for the loader to relocate at every start, the session's too.
constexpr char kUsage[] =
    "Usage: pila [--help | --version]\n"
    "\n"
    "pila is an interactive calculator for whole numbers from 0 to 2147483647, built\n"
    "around one stack. It reads lines from standard input, one at a time after its\n"
    "prompt \"> \", and writes to standard output. A line is a number, which is pushed\n"
    "onto the stack, or one command:\n"
    "  +  push an addition, which e carries out on the two numbers beneath it\n"
    "  &  push a bitwise AND, in the same way\n"
    "  |  push a bitwise OR, in the same way\n"
    "  ^  push a bitwise exclusive OR, in the same way\n"
    "  s  push a swap, which e carries out on the two entries beneath it\n"
    "  d  push a deletion, which e carries out on the entry beneath it\n"
    "  e  carry out the operator entry on top of the stack\n"
    "  p  list the stack, top first\n"
    "  x  end the run, as the end of input does\n"
    "\n"
    "To run the lines of a file: pila < FILE\n"
    "\n"
    "  --help     write this help and exit\n"
    "  --version  write the version and exit\n"
    "\n"
    "The manual page has the rest: man pila\n";

// PILA_VERSION is the project's version, from CMake.
constexpr char kVersion[] = "pila " PILA_VERSION "\n";

// True when the argument `arg` is exactly `word`. By hand, not strcmp: pila imports no more of
// the C library for its command line.
bool isExactly(const char* arg, std::string_view word) {
  for (const char c : word) {
    if (*arg++ != c) return false;
  }
  return *arg == '\0';
}

// Puts the C string `text` as it is, but for control characters, as \xHH: a newline or an
// escape sequence in an argument must not break the message's one line or drive the terminal.
// Its length is found on the way, without strlen, for the same reason as above.
void putText(Writer& w, const char* text) {
  const char* run = text;
  for (;; ++text) {
    const auto c = static_cast<unsigned char>(*text);
    if (c >= 0x20 && c != 0x7f) continue;
    put(w, std::string_view(run, static_cast<std::size_t>(text - run)));
    if (c == '\0') return;
    const char escape[] = {'\\', 'x', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 0xf]};
    put(w, std::string_view(escape, sizeof escape));
    run = text + 1;
  }
}

// Writes `what`, the argument `arg` and a pointer to --help as one line on standard error, and
// returns the usage error's status. A failure to write it has nowhere left to be reported.
int usageError(Writer& err, std::string_view what, const char* arg) {
  openWriter(err, STDERR_FILENO);
  put(err, "pila: ");
  put(err, what);
  put(err, " '");
  putText(err, arg);
  put(err, "'; try 'pila --help'\n");
  flush(err);
  return 2;
}

// Writes `text` to standard output and closes it, as a session ends. Returns 0, or 1 after
// reporting a failure on standard error as a session does.
int answer(Writer& w, std::string_view text) {
  openWriter(w, STDOUT_FILENO);
  put(w, text);
  const int error = closeWriter(w);
  return error == 0 ? 0 : reportFailure("write error", error);
}

}  // namespace

int answerArguments(int argc, char** argv) {
  // One writer serves each stream in turn. On the stack: it is needed only here, and a session's
  // writer, on the heap, is never made.
  Writer w;
  const char* first = argv[1];
  const bool help = isExactly(first, "--help");
  if (!help && !isExactly(first, "--version")) return usageError(w, "unrecognized argument", first);
  if (argc > 2) return usageError(w, "extra argument", argv[2]);
  if (help) return answer(w, {kUsage, sizeof kUsage - 1});
  return answer(w, {kVersion, sizeof kVersion - 1});
}

}  // namespace pila
