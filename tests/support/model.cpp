#include "model.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kLineLimit = 103;

using Stack = std::vector<std::int32_t>;

bool isDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The character an entry stands for: the low byte of its negation, in 32-bit wrap-around.
char charOf(std::int32_t v) {
  return static_cast<char>((0u - static_cast<std::uint32_t>(v)) & 0xff);
}

void list(const Stack& stack, std::string& out) {
  if (stack.empty()) {
    out += ">Stack is empty! Nothing to print!\n";
    return;
  }
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (*it >= 0) {
      out += std::to_string(*it);
    } else {
      out += charOf(*it);
    }
    out += '\n';
  }
}

}  // namespace

void evaluateModelStack(std::vector<std::int32_t>& stack, std::string& out) {
  if (stack.empty()) {
    out += "> Error: Stack is empty, nothing to evaluate!\n";
    return;
  }
  if (stack.back() >= 0) return;
  const char op = charOf(stack.back());
  const std::size_t beneath = stack.size() - 1;
  const bool twoNumbers = beneath >= 2 && stack[beneath - 1] >= 0 && stack[beneath - 2] >= 0;
  std::string_view message;
  switch (op) {
    case '+':
      message = "addition";
      break;
    case '&':
      message = "ANDing";
      break;
    case '|':
      message = "ORing";
      break;
    case '^':
      message = "XOR";
      break;
    case 's':
      if (beneath < 2) {
        out += "> Error: you should have 2 values at least to make a swap\n";
        return;
      }
      std::swap(stack[beneath - 1], stack[beneath - 2]);
      stack.pop_back();
      return;
    case 'd':
      if (beneath < 1) {
        out += "> Error: you should have one value at least to delete\n";
        return;
      }
      stack.resize(beneath - 1);
      return;
    default:
      return;
  }
  if (!twoNumbers) {
    out += "> Error: you should have 2 numbers first to perform " + std::string(message) + "\n";
    return;
  }
  const std::uint32_t a = static_cast<std::uint32_t>(stack[beneath - 1]);
  const std::uint32_t b = static_cast<std::uint32_t>(stack[beneath - 2]);
  std::uint32_t result = a + b;
  if (op == '&') result = a & b;
  if (op == '|') result = a | b;
  if (op == '^') result = a ^ b;
  stack.resize(beneath - 2);
  stack.push_back(static_cast<std::int32_t>(result));
}

namespace {

// Handles one line (without its newline). Returns true when it ends the run.
bool handle(std::string_view line, Stack& stack, std::string& out) {
  const std::size_t zero = line.find('\0');
  if (line.size() > kLineLimit && (zero == std::string_view::npos || zero >= kLineLimit)) {
    out += "> Error: Invalid input!\n";
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string_view::npos && line[first] == 'x';
  }
  const ModelLine kind = classifyModelLine(line);
  if (kind.firstIdx < 0) return false;
  const char c = line[static_cast<std::size_t>(kind.firstIdx)];
  switch (kind.kind) {
    case ModelClass::Number:
      if (kind.number < 0) {
        out += "> Error: Number out of range!\n";
      } else {
        stack.push_back(static_cast<std::int32_t>(kind.number));
      }
      break;
    case ModelClass::Command:
      if (c == 'e') {
        evaluateModelStack(stack, out);
      } else if (c == 'p') {
        list(stack, out);
      } else if (c != 'x') {
        stack.push_back(-static_cast<std::int32_t>(c));
      }
      break;
    case ModelClass::Invalid:
      out += "> Error: Invalid input!\n";
      break;
    case ModelClass::Blank:
      break;
  }
  return c == 'x';
}

}  // namespace

ModelLine classifyModelLine(std::string_view line) {
  const std::size_t zero = line.find('\0');
  if (zero != std::string_view::npos) line = line.substr(0, zero);
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {ModelClass::Blank, -1, 0};
  const std::size_t last = line.find_last_not_of(' ');
  const std::string_view word = line.substr(first, last - first + 1);
  const int firstIdx = static_cast<int>(first);
  if (word.size() == 1 && std::string_view("sd+&|^epx").find(word[0]) != std::string_view::npos) {
    return {ModelClass::Command, firstIdx, 0};
  }
  if (!isDigits(word)) return {ModelClass::Invalid, firstIdx, 0};
  std::uint64_t value = 0;
  for (char c : word) value = std::min<std::uint64_t>(value * 10 + (c - '0'), 1ull << 40);
  return {ModelClass::Number, firstIdx, value > 2147483647 ? -1 : static_cast<std::int64_t>(value)};
}

void runModel(std::string_view input, bool readFails, ModelRun& run) {
  Stack stack;
  stack.reserve(64);
  run.out.clear();
  run.end = ModelEnd::EndOfInput;
  for (;;) {
    run.out += "> ";
    if (input.empty()) break;
    const std::size_t newline = input.find('\n');
    if (newline == std::string_view::npos && readFails) break;
    const std::string_view line = input.substr(0, newline);
    input = newline == std::string_view::npos ? "" : input.substr(newline + 1);
    if (handle(line, stack, run.out)) {
      run.end = ModelEnd::Exit;
      return;
    }
  }
  if (readFails) run.end = ModelEnd::ReadFailure;
}

ModelRun runModel(std::string_view input, bool readFails) {
  ModelRun run;
  runModel(input, readFails, run);
  return run;
}
