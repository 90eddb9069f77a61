// Fuzz target: the fuzz input is the whole of standard input for one run of the real loop.
//
// Besides what the sanitizers catch (crashes, undefined behaviour, and leaks: libFuzzer runs
// LeakSanitizer whenever an input's mallocs and frees do not balance, so a run that leaves a node
// allocated is a finding), it checks that the output is made of prompts, messages and listing
// lines, with one prompt for every line handled.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console.h"
#include "io.h"
#include "transcript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // On the stack, as in pila's main: a heap block this large costs the sanitizer's allocator a
  // fresh mapping on every run.
  pila::Reader in;
  pila::Writer out;
  std::string output;
  pila::openStringReader(in, input);
  pila::openStringWriter(out, output);

  const pila::RunEnd end = pila::runConsole(in, out);
  pila::flush(out);

  bool endsByX = false;
  linesHandled(input, endsByX);
  const pila::RunEnd expectedEnd = endsByX ? pila::RunEnd::Exit : pila::RunEnd::EndOfInput;
  if (end != expectedEnd) {
    std::fprintf(stderr, "run ended as %d, expected %d\n", static_cast<int>(end),
                 static_cast<int>(expectedEnd));
    std::abort();
  }
  if (const std::string problem = checkTranscript(input, output); !problem.empty()) {
    std::fprintf(stderr, "bad transcript: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
