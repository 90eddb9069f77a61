// A reference model of pila: a second, deliberately plain implementation of the calculator's
// rules, written from the README rather than from src/. It takes the whole of standard input at
// once and gives the exact bytes pila writes to standard output. The tests and the fuzzer run the
// real program beside it and compare, so that each checks the other.
#pragma once

#include <string>
#include <string_view>

enum class ModelEnd {
  Exit,         // a line whose first non-space character is x
  EndOfInput,   // the input ran out first
  ReadFailure,  // reading failed after the input's bytes, before any x
};

struct ModelRun {
  std::string out;
  ModelEnd end;
};

// Runs the model on `input`. With `readFails`, reading fails once the bytes of `input` are used
// up, instead of reporting the end of input: a last line without a newline is then never
// finished, and is dropped.
ModelRun runModel(std::string_view input, bool readFails = false);

// The same, into `run`, whose string keeps its capacity from one call to the next.
void runModel(std::string_view input, bool readFails, ModelRun& run);
