// A reference model of pila: a second, deliberately plain implementation of the calculator's
// rules, written from the README rather than from src/. It takes the whole of standard input at
// once and gives the exact bytes pila writes to standard output. The tests and the fuzzer run the
// real program beside it and compare, so that each checks the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ModelEnd {
  Exit,         // a line whose first non-space character is x
  EndOfInput,   // the input ran out first
  ReadFailure,  // reading failed after the input's bytes, before any x
};

struct ModelRun {
  std::string out;
  ModelEnd end;
};

// The classes of a line, in the model's own terms.
enum class ModelClass {
  Invalid,
  Number,   // optional spaces, decimal digits, optional spaces
  Command,  // optional spaces, one of "sd+&|^epx", optional spaces
  Blank,    // nothing, or spaces only
};

struct ModelLine {
  ModelClass kind;
  int firstIdx;         // the index of the first byte that is not a space, or -1 if none is
  std::int64_t number;  // a number line's value, or -1 when it exceeds 2147483647; else 0
};

// Classifies `line` (without its newline, and not over-long) as pila must: nothing from its first
// zero byte on is looked at.
ModelLine classifyModelLine(std::string_view line);

// The model's e on a stack of `stack`'s entries, bottom up: carries out the entry on top as pila
// must, or appends the message of why it cannot to `out`.
void evaluateModelStack(std::vector<std::int32_t>& stack, std::string& out);

// Runs the model on `input`. With `readFails`, reading fails once the bytes of `input` are used
// up, instead of reporting the end of input: a last line without a newline is then never
// finished, and is dropped.
ModelRun runModel(std::string_view input, bool readFails = false);

// The same, into `run`, whose string keeps its capacity from one call to the next.
void runModel(std::string_view input, bool readFails, ModelRun& run);
