// Runs the real pila binary as a child process, for tests that judge it by its bytes and its
// exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How a child ended, and what it wrote.
struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // the exit status, or -1 if it was killed by a signal
  int signal = 0;     // the signal that killed it, or 0
  bool timedOut = false;
  long peakRssKiB = 0;         // the child's maximum resident set; with measurePeak, its very own
  std::size_t inputTaken = 0;  // bytes of input the child accepted before it ended
};

struct ProcessOptions {
  int stdinFd = -1;   // used as the child's standard input instead of a pipe fed with the input
  int stdoutFd = -1;  // used as the child's standard output instead of a pipe that is collected
  bool stdoutClosed = false;          // start the child with no standard output at all
  const char* fault = nullptr;        // a fault of fault_shim.cpp to preload into the child
  std::size_t addressSpaceLimit = 0;  // RLIMIT_AS for the child, if not 0
  std::size_t inputRepeats = 1;       // the input is written this many times, or until refused
  std::string_view inputTail;         // then this, once
  bool sigpipeIgnored = false;        // start the child with SIGPIPE ignored, as some shells do
  // Have the child report its own peak resident set at its normal end. Without it, peakRssKiB is
  // at least the test process's resident set when it forked the child.
  bool measurePeak = false;
  // With a budget, the child's heap holds at most this many bytes; once a request has failed,
  // every one fails until memory is freed (heap_shim.cpp).
  std::size_t heapBudget = 0;
  // The child's own mappings start a page past a 2 MiB boundary, as other kernels may place them
  // (heap_shim.cpp).
  bool misplacedMappings = false;
  // RLIMIT_FSIZE for the child, if not 0, with SIGXFSZ ignored, so that a write past the limit
  // fails with EFBIG, as `(trap '' XFSZ; ulimit -f ...)` has it.
  std::size_t fileSizeLimit = 0;
  std::chrono::seconds timeout{60};  // then the child is killed and timedOut is set
  // A program of this build's to run in pila's place, with the shims as asked but under no
  // wrapper: a probe that shows what a shim does to the calls it stands in for.
  const char* program = nullptr;
  std::vector<std::string> arguments;  // pila's command line after its name
};

// Runs pila with `input` on its standard input and waits for it to end. If the environment
// variable PILA_TEST_WRAPPER is set (to "valgrind --error-exitcode=99 ...", say), its words are
// the start of the command line, before the binary; if PILA_TEST_BINARY is set, it names the
// binary to run instead of this build's. Every child runs with MALLOC_PERTURB_ set,
// so that memory pila reads before it writes it holds garbage, not the zeros of a fresh page.
ProcessResult runPila(std::string_view input, const ProcessOptions& options = {});

// A running pila whose standard streams are the caller's to drive.
struct Child {
  pid_t pid = -1;
  int in = -1;   // writes to the child's standard input
  int out = -1;  // reads the child's standard output (with a terminal: the terminal's master)
  int err = -1;  // reads its standard error; -1 when it shares the terminal
};

// Returns true when the children run under PILA_TEST_WRAPPER (valgrind, say), which makes them
// far slower and opens files of its own.
bool underWrapper();

// Returns true when the pila under test is built for another kind of machine than the tests (and
// runs under an emulator such as qemu-user, named by PILA_TEST_WRAPPER). The shims, built for this
// machine, cannot be preloaded into it, and limits set on its process bind the emulator instead.
bool binaryIsForeign();

// Returns the size of a pointer in the pila under test: 8 for a 64-bit build, 4 for a 32-bit one.
std::size_t binaryPointerSize();

// Returns why the shims cannot be preloaded into the pila under test, or nullptr when they can: a
// pila built for another machine cannot load them, and a statically linked one (against musl,
// say) loads no preloaded library at all.
const char* whyNoShims();

// Returns true when `err` holds the C library's diagnostic of a failed assert(`expression`):
// glibc's "Assertion `EXPRESSION' failed" or musl's "Assertion failed: EXPRESSION". With no
// expression, of any assertion.
bool showsAssertion(std::string_view err, std::string_view expression = {});

// Starts pila on pipes.
Child spawnPila();

// Starts pila on a new pseudo-terminal: standard input, output and error are its slave side, and
// child.in == child.out is the master. With `stdinFd` >= 0, that is standard input instead. With
// a `launcher`, the program started is the launcher, with pila as its argument. With
// `nonBlocking`, the terminal is in non-blocking mode, as a program that died may leave it.
Child spawnPilaOnTerminal(int stdinFd = -1, const char* launcher = nullptr,
                          bool nonBlocking = false);

// Reads from `fd` into `text` until `text` ends with `suffix`. Returns false on end of file or if
// nothing arrives for `timeout`.
bool readUntil(int fd, std::string& text, std::string_view suffix,
               std::chrono::milliseconds timeout);

// Writes all of `bytes` to `fd`. Returns false on failure.
bool writeAll(int fd, std::string_view bytes);

// Closes the child's descriptors and waits up to `timeout` for it to end, then kills it.
ProcessResult waitFor(Child& child, std::chrono::seconds timeout);
