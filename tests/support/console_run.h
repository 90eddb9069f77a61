// pila's loop run in process beside the reference model: the one harness of the unit tests that
// run the console, and of the fuzzer. A run reads a string in reads of a chosen size, or a file
// descriptor, and writes through a writer of a chosen capacity that hands each flush to the run's
// output (or to a file descriptor); what it wrote, how it ended and the size of each flush are
// there to be judged, most often by differenceFromModel.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "console.h"
#include "first_difference.h"
#include "model.h"
#include "reader.h"
#include "writer.h"

// Returns true when pila's run ended as the model's did.
inline bool sameEnd(pila::RunEnd end, ModelEnd expected) {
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

// How a run reads and writes.
struct ConsoleShape {
  std::size_t blockSize = pila::kReadBufferSize;  // the most bytes one read of the string takes
  std::size_t capacity = pila::kWriteBufferSize;  // the writer's
  bool readFails = false;  // reading the string fails with EIO after its bytes, not at its end
  int inputFd = -1;        // read from this descriptor instead, as main does
  int outputFd = -1;       // write to this descriptor instead, as main does
};

// One run's streams and what came of it. Large, for the reader's and the writer's buffers: keep
// it on the heap, or static. Every field but the hook is set anew by each run.
struct ConsoleRun {
  pila::Reader in;
  pila::Writer out;
  std::string output;         // what the writer flushed, unless it wrote to a descriptor
  std::size_t largestFlush;   // the most bytes one flush handed on
  pila::RunEnd end;           // how runConsole ended
  ModelRun expected;          // the model's run, once differenceFromModel has made it
  const ConsoleShape* shape;  // the shape of the run under way, or of the last one
  // Called after each flush has joined `output`, with its size: the fuzzer compares as pila writes.
  void (*onFlush)(const ConsoleRun& run, std::size_t count) = nullptr;
  void* context = nullptr;  // for onFlush
};

// Runs the console on `input` (or on shape.inputFd), shaped so, and flushes the writer at the end,
// as main does. Returns how the run ended.
inline pila::RunEnd runConsoleOn(ConsoleRun& run, std::string_view input,
                                 const ConsoleShape& shape) {
  run.output.clear();
  run.largestFlush = 0;
  run.shape = &shape;
  if (shape.outputFd >= 0) {
    pila::openWriter(run.out, shape.outputFd);
  } else {
    const pila::Drain drain = [](void* to, const char* bytes, std::size_t count) {
      auto& r = *static_cast<ConsoleRun*>(to);
      r.output.append(bytes, count);
      r.largestFlush = std::max(r.largestFlush, count);
      if (r.onFlush != nullptr) r.onFlush(r, count);
    };
    pila::openDrainWriter(run.out, drain, &run, shape.capacity);
  }
  if (shape.inputFd >= 0) {
    pila::openReader(run.in, shape.inputFd, &run.out);
  } else {
    pila::openStringReader(run.in, input, shape.blockSize, shape.readFails ? EIO : 0);
  }
  run.end = pila::runConsole(run.in, run.out);
  pila::flush(run.out);
  return run.end;
}

// Runs the console on `input` as runConsoleOn does, and the model beside it. Returns "" when pila
// wrote what the model writes, ended as it ends, and no flush handed on more than the writer's
// capacity and its slack; else what differs, with the input and the shape.
inline std::string differenceFromModel(ConsoleRun& run, std::string_view input,
                                       const ConsoleShape& shape = {}) {
  runConsoleOn(run, input, shape);
  runModel(input, shape.readFails, run.expected);
  std::string what;
  if (shape.outputFd < 0) what = firstDifference(run.output, run.expected.out);
  if (what.empty() && !sameEnd(run.end, run.expected.end)) {
    what = "the run ended as " + std::to_string(static_cast<int>(run.end)) + ", the model's as " +
           std::to_string(static_cast<int>(run.expected.end));
  }
  if (what.empty() && run.largestFlush > shape.capacity + pila::kWriteSlack) {
    what = "a flush handed on " + std::to_string(run.largestFlush) + " bytes, past the capacity " +
           std::to_string(shape.capacity) + " and its slack";
  }
  if (what.empty()) return "";
  return "session " + asLiteral(input) + " in reads of " + std::to_string(shape.blockSize) +
         " bytes" + (shape.readFails ? " failing at the end" : "") + ", writer of " +
         std::to_string(shape.capacity) + " bytes: " + what;
}
