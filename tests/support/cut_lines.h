// Lines around the place where the reader cuts an over-long line, for the tests that read them in
// process and through the real binary: every byte value as the first byte past the limit, as the
// last byte kept and at the places either side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Lines of spaces holding, at each place from two before the limit to two past it, every byte
// value but the newline, followed by an x or by spaces and an x: only a space there lets the x be
// the line's first non-space character, which ends the run. Each line is over-long, by the x or
// padded with spaces past the limit.
inline std::vector<std::string> linesWithEveryByteAtTheCut() {
  constexpr std::size_t kLongestLine = 103;  // as the README gives it
  std::vector<std::string> lines;
  for (std::size_t at = kLongestLine - 2; at <= kLongestLine + 2; ++at) {
    for (const std::string_view tail : {"x", "   x"}) {
      for (int byte = 0; byte < 256; ++byte) {
        if (byte == '\n') continue;
        std::string line = std::string(at, ' ') + static_cast<char>(byte) + std::string(tail);
        if (line.size() <= kLongestLine) line.resize(2 * kLongestLine, ' ');
        lines.push_back(line);
      }
    }
  }
  return lines;
}
