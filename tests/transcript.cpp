#include "transcript.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kLineCapacity = 103;

// Every line pila writes that is not an entry of a listing.
constexpr std::array<std::string_view, 10> kFixedLines = {
    "> Error: Invalid input!\n",
    "> Error: Number out of range!\n",
    "> Error: Stack is empty, nothing to evaluate!\n",
    "> Error: you should have 2 numbers first to perform addition\n",
    "> Error: you should have 2 numbers first to perform ANDing\n",
    "> Error: you should have 2 numbers first to perform ORing\n",
    "> Error: you should have 2 numbers first to perform XOR\n",
    "> Error: you should have 2 values at least to make a swap\n",
    "> Error: you should have one value at least to delete\n",
    ">Stack is empty! Nothing to print!\n",
};

bool endsTheRun(std::string_view line) {
  const std::size_t zero = line.find('\0');
  if (zero != std::string_view::npos && zero < kLineCapacity) line = line.substr(0, zero);
  const std::size_t first = line.find_first_not_of(' ');
  return first != std::string_view::npos && line[first] == 'x';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the length of the listing line of a number entry at the start of `rest`: a decimal
// number without leading zeros, then a newline; or 0.
std::size_t numberLineLength(std::string_view rest) {
  std::size_t n = 0;
  while (n < rest.size() && isDigit(rest[n])) ++n;
  if (n == 0 || n > 10 || n >= rest.size() || rest[n] != '\n') return 0;
  if (n > 1 && rest[0] == '0') return 0;
  if (n == 10 && rest.substr(0, 10) > "2147483647") return 0;
  return n + 1;
}

}  // namespace

std::size_t linesHandled(std::string_view input, bool& endsByX) {
  endsByX = false;
  std::size_t count = 0;
  while (!input.empty()) {
    const std::size_t newline = input.find('\n');
    const std::string_view line = input.substr(0, newline);
    ++count;
    if (endsTheRun(line)) {
      endsByX = true;
      break;
    }
    input = newline == std::string_view::npos ? "" : input.substr(newline + 1);
  }
  return count;
}

std::string checkTranscript(std::string_view input, std::string_view output) {
  bool endsByX = false;
  const std::size_t expected = linesHandled(input, endsByX) + (endsByX ? 0 : 1);
  std::size_t prompts = 0;
  std::size_t pos = 0;
  while (pos < output.size()) {
    const std::string_view rest = output.substr(pos);
    const auto fixed = std::find_if(kFixedLines.begin(), kFixedLines.end(),
                                    [&](std::string_view l) { return rest.starts_with(l); });
    if (fixed != kFixedLines.end()) {
      pos += fixed->size();
    } else if (rest.starts_with("> ")) {
      ++prompts;
      pos += 2;
    } else if (const std::size_t n = numberLineLength(rest)) {
      pos += n;
    } else if (rest.size() >= 2 && rest[1] == '\n') {
      pos += 2;  // an operator entry: one byte, whatever it is, then the newline
    } else {
      return "unexpected output at byte " + std::to_string(pos);
    }
    if (prompts == 0) return "output does not start with a prompt";
  }
  if (prompts != expected) {
    return std::to_string(prompts) + " prompts for " + std::to_string(expected) + " expected";
  }
  if (!endsByX && !output.ends_with("> ")) return "a run ended by its input must end on a prompt";
  return "";
}
