// The edges that the exhaustive scopes do not reach, each tried whole against the reference model:
// over-long lines of every shape near the limit, and every class of value a wrapped sum leaves in
// an entry, through the console in process; every byte at every place of a number's digits,
// through the classifier. The edges between the stack's blocks are tried through the real binary,
// in e2e/boundary_sessions_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console_run.h"
#include "cut_lines.h"
#include "input.h"
#include "line_bytes.h"
#include "line_class.h"
#include "model.h"
#include "reader.h"
#include "writer.h"

namespace {

// The longest line, as the README gives it.
constexpr std::size_t kLongestLine = 103;

// Checks each line, between lines that show what it did and whether the lines after it are still
// read as lines, in reads of every size that cuts a line of about the limit differently.
void expectLinesActAsTheModelSays(const std::vector<std::string>& lines) {
  auto run = std::make_unique<ConsoleRun>();
  for (const std::string& line : lines) {
    const std::string input = "3\n5\n" + line + "\n9\n+\ne\np\n";
    for (const std::size_t blockSize :
         {pila::kReadBufferSize, std::size_t{1}, std::size_t{7}, kLongestLine, kLongestLine + 1}) {
      ASSERT_EQ(differenceFromModel(*run, input, {.blockSize = blockSize}), "");
    }
  }
}

TEST(Boundaries, LinesOfEveryShapeNearTheLengthLimitActAsTheModelSays) {
  std::vector<std::string> lines;
  // The zero byte at every place around the limit, in lines of spaces, of digits and of x's just
  // long enough to be over-long and well past it.
  for (const char fill : {' ', '7', 'x'}) {
    for (const std::size_t length :
         {kLongestLine, kLongestLine + 1, kLongestLine + 2, 2 * kLongestLine}) {
      for (std::size_t zero = kLongestLine - 3; zero < length && zero <= kLongestLine + 2; ++zero) {
        std::string line(length, fill);
        line[zero] = '\0';
        lines.push_back(line);
      }
      std::string line(length, fill);
      line.front() = '\0';
      lines.push_back(line);
    }
  }
  // Every byte after spaces that fill a line up to the limit, and more.
  for (const std::size_t spaces :
       {kLongestLine - 1, kLongestLine, kLongestLine + 1, 3 * kLongestLine}) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte != '\n') lines.push_back(std::string(spaces, ' ') + static_cast<char>(byte));
    }
  }
  // Every byte at each place around the cut, before an x.
  for (const std::string& line : linesWithEveryByteAtTheCut()) lines.push_back(line);
  // An x in the part that is kept and beyond it, alone or before more, first or after a digit.
  for (const std::size_t at : {std::size_t{0}, std::size_t{1}, kLongestLine - 1, kLongestLine,
                               kLongestLine + 1, 2 * kLongestLine}) {
    for (const std::string_view lead : {"", "7"}) {
      for (const std::string_view tail : {"", "5", " x"}) {
        std::string line = std::string(lead) + std::string(at, ' ') + "x" + std::string(tail);
        if (line.size() <= kLongestLine) line += std::string(kLongestLine, ' ');
        lines.push_back(line);
      }
    }
  }
  expectLinesActAsTheModelSays(lines);
}

// Whether a line is over-long is told from where it starts and where its newline is found, in
// windows of the read buffer: a line of digits around the limit, starting at every place of a
// window, and ending in the next window or the one after.
TEST(Boundaries, LinesAroundTheLengthLimitActAsTheModelSaysWhereverTheyStart) {
  auto run = std::make_unique<ConsoleRun>();
  for (std::size_t start = 0; start < pila::kNewlineWindow; ++start) {
    for (std::size_t length = kLongestLine - 2; length <= kLongestLine + pila::kNewlineWindow;
         ++length) {
      const std::string input = std::string(start, '\n') + std::string(length, '1') + "\n7\np\n";
      ASSERT_EQ(differenceFromModel(*run, input), "");
    }
  }
}

TEST(Boundaries, DigitRunsWithEveryByteAtEveryPlaceAreClassifiedAsTheModelSays) {
  // The digits of a number line are read eight at a time: every byte at every place of runs of
  // up to twenty digits, after no space and after one, falls at each place of each group of
  // eight, and of the digits left over.
  const std::string digits = "98765432109876543210";
  for (const std::string_view lead : {"", " "}) {
    for (std::size_t length = 1; length <= digits.size(); ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        for (int byte = 0; byte < 256; ++byte) {
          if (byte == '\n') continue;
          std::string line = std::string(lead) + digits.substr(0, length);
          line[lead.size() + at] = static_cast<char>(byte);
          const ModelLine want = classifyModelLine(line);
          int firstIdx = -2;
          std::int32_t number = -2;
          std::string bytes;
          const pila::LineClass got = pila::checkInput(lineIn(bytes, line), &firstIdx, &number);
          ASSERT_EQ(got, toLineClass(want.kind)) << testing::PrintToString(line);
          ASSERT_EQ(firstIdx, want.firstIdx) << testing::PrintToString(line);
          if (got == pila::LineClass::NUMBER_LINE) {
            ASSERT_EQ(number, want.number) << testing::PrintToString(line);
          }
        }
      }
    }
  }
}

TEST(Boundaries, EveryClassOfWrappedEntryEvaluatesAsTheModelSays) {
  // An entry that a sum wrapped to stands for the character of the low byte of its negation:
  // every such character's code less 256 k, for the smallest and largest k and some between, and
  // the most negative value. 2147483647 + (v + 2147483649) wraps to v, for v from -2147483648 up
  // to -2.
  std::vector<std::int64_t> values = {-2147483648LL};
  for (const int code : std::initializer_list<int>{'+', '&', '|', '^', 's', 'd', 'e', 'p', 'x', 0,
                                                   1, 'A', 0x80, 0xff}) {
    const std::int64_t largest = (2147483648LL - code) / 256;
    for (const std::int64_t k :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{255}, std::int64_t{256},
          std::int64_t{65536}, largest - 1, largest}) {
      const std::int64_t v = -code - 256 * k;
      if (v <= -2) values.push_back(v);
    }
  }
  auto run = std::make_unique<ConsoleRun>();
  for (const std::int64_t v : values) {
    // Nothing, one number, two numbers, and an operator entry and a number beneath it.
    for (const std::string_view beneath : {"", "3\n", "6\n3\n", "&\n3\n"}) {
      const std::string input = std::string(beneath) + "2147483647\n" +
                                std::to_string(v + 2147483649LL) + "\n+\ne\ne\np\n";
      ASSERT_EQ(differenceFromModel(*run, input), "") << "entry " << v;
    }
  }
}

}  // namespace
