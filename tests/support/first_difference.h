// Where pila's output and the model's first differ, for the tests and the fuzzer that compare
// them: of long outputs, only the bytes around that place are shown, spelled as C string literals.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// `bytes` as a C string literal would spell it, cut after its first `most` bytes.
inline std::string asLiteral(std::string_view bytes, std::size_t most = 300) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\"";
  for (const char c : bytes.substr(0, most)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (u < 32 || u >= 127) {
      text += "\\x";
      text += kHex[u >> 4];
      text += kHex[u & 15];
    } else {
      text += c;
    }
  }
  text += '"';
  if (bytes.size() > most) text += "... (" + std::to_string(bytes.size()) + " bytes in all)";
  return text;
}

// Returns "" when `got` and `want` are the same, or else where they first differ, and how.
inline std::string firstDifference(std::string_view got, std::string_view want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return "";
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "they differ at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
         " and " + std::to_string(want.size()) + ": " +
         asLiteral(got.substr(std::min(from, got.size())), 80) + " against " +
         asLiteral(want.substr(std::min(from, want.size())), 80);
}
