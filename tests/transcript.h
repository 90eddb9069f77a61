// Checks of what must hold for any run, whatever the input: used by the hostile-input tests and
// the fuzzer, which cannot know the exact output in advance.
#pragma once

#include <string>
#include <string_view>

// How many lines of `input` a run handles before it ends, by the end rule: the run ends after
// the first line whose first non-space character is x. A zero byte within a line's first 103
// bytes ends that line; in a longer line it counts as a character like any other. Sets `endsByX`
// to whether such a line was found; if not, every line is handled (a last line without a newline
// included).
std::size_t linesHandled(std::string_view input, bool& endsByX);

// Returns "" when `output` is a sequence of prompts, messages and listing lines with exactly one
// prompt for each line handled, plus one when the run ended at the end of input; otherwise a
// description of the first thing wrong.
std::string checkTranscript(std::string_view input, std::string_view output);
