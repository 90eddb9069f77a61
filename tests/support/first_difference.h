// Where pila's output and the model's first differ, for the tests that compare them: of long
// outputs, only the bytes around that place are shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Returns "" when `got` and `want` are the same, or else where they first differ, and how.
inline std::string firstDifference(std::string_view got, std::string_view want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return "";
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "they differ at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
         " and " + std::to_string(want.size()) + ": " +
         testing::PrintToString(std::string(got.substr(from, 80))) + " against " +
         testing::PrintToString(std::string(want.substr(from, 80)));
}
