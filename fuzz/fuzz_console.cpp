// Fuzz target: the real loop against the reference model of tests/support/model.h.
//
// The first two bytes of a fuzz input shape the streams; the rest is the whole of standard input.
//   byte 0: bits 0-6, the most bytes one read takes (0 for the reader's whole buffer), so that
//           lines straddle reads at every offset; bit 7, reading fails with EIO after the input
//           instead of reporting its end.
//   byte 1: the writer's buffer size (0 for the whole buffer; at least the longest number line).
// The output must be the model's, byte for byte, and the run must end as the model's does. Any
// difference aborts with both outputs shown. The sanitizers catch the rest: crashes, undefined
// behaviour and leaks (a run that leaves a node allocated is a finding).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "model.h"
#include "reader.h"
#include "writer.h"

namespace {

// Prints `bytes` with what is not printable escaped, as a C string would be written.
void show(const char* label, std::string_view bytes) {
  std::fprintf(stderr, "%s (%zu bytes): \"", label, bytes.size());
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      std::fputs("\\n", stderr);
    } else if (c == '"' || c == '\\') {
      std::fprintf(stderr, "\\%c", c);
    } else if (u < 32 || u >= 127) {
      std::fprintf(stderr, "\\x%02x", u);
    } else {
      std::fputc(c, stderr);
    }
  }
  std::fputs("\"\n", stderr);
}

bool sameEnd(pila::RunEnd end, ModelEnd expected) {
  switch (expected) {
    case ModelEnd::Exit:
      return end == pila::RunEnd::Exit;
    case ModelEnd::EndOfInput:
      return end == pila::RunEnd::EndOfInput;
    case ModelEnd::ReadFailure:
      return end == pila::RunEnd::ReadFailure;
  }
  return false;
}

}  // namespace

// Inputs of at most 512 bytes, unless -max_len says otherwise: lines longer than 104 bytes are all
// alike, and 512 bytes hold four of them, or a hundred short lines split across reads of
// every size. Longer inputs only slow the search down (see fuzz/README.md).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).starts_with("-max_len=")) return 0;
  }
  static std::vector<char*> args;
  static char maxLen[] = "-max_len=512";
  args.assign(*argv, *argv + *argc);
  args.push_back(maxLen);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t blockSize = data[0] & 0x7f;
  const bool readFails = (data[0] & 0x80) != 0;
  const std::size_t capacity = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  // Made once: on the stack or the heap, blocks this large cost the sanitizers a sweep of their
  // shadow memory on every run. openStringReader and openStringWriter set every field anew, and
  // the strings keep their capacity.
  static pila::Reader in;
  static pila::Writer out;
  static std::string output;
  static ModelRun expected;
  output.clear();
  pila::openStringReader(in, input, blockSize == 0 ? pila::kReadBufferSize : blockSize,
                         readFails ? EIO : 0);
  pila::openStringWriter(out, output, capacity == 0 ? pila::kWriteBufferSize : capacity);
  const pila::RunEnd end = pila::runConsole(in, out);
  pila::flush(out);

  runModel(input, readFails, expected);
  if (output != expected.out || !sameEnd(end, expected.end)) {
    std::fprintf(stderr, "pila and the model differ: blocks of %zu, buffer of %zu%s\n", blockSize,
                 capacity, readFails ? ", reading fails at the end" : "");
    show("input", input);
    show("pila ", output);
    show("model", expected.out);
    std::fprintf(stderr, "run ended as %d, the model's as %d\n", static_cast<int>(end),
                 static_cast<int>(expected.end));
    std::abort();
  }
  return 0;
}
