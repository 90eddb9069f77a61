#include "input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "line_bytes.h"
#include "line_class.h"
#include "model.h"

namespace pila {
namespace {

struct ClassCase {
  const char* line;
  LineClass expected;
  int firstIdx;
};

TEST(CheckInput, ClassifiesLinesAndStoresFirstIdx) {
  const ClassCase cases[] = {
      {"", LineClass::BLANK_LINE, -1},
      {" ", LineClass::BLANK_LINE, -1},
      {"     ", LineClass::BLANK_LINE, -1},
      {"0", LineClass::NUMBER_LINE, 0},
      {"7", LineClass::NUMBER_LINE, 0},
      {"42", LineClass::NUMBER_LINE, 0},
      {"  42", LineClass::NUMBER_LINE, 2},
      {"42  ", LineClass::NUMBER_LINE, 0},
      {" 007 ", LineClass::NUMBER_LINE, 1},
      {"99999999999", LineClass::NUMBER_LINE, 0},  // range is the converter's business
      {"+", LineClass::COMMAND_LINE, 0},
      {"  +  ", LineClass::COMMAND_LINE, 2},
      {"&", LineClass::COMMAND_LINE, 0},
      {"|", LineClass::COMMAND_LINE, 0},
      {"^", LineClass::COMMAND_LINE, 0},
      {"s", LineClass::COMMAND_LINE, 0},
      {"d", LineClass::COMMAND_LINE, 0},
      {"e", LineClass::COMMAND_LINE, 0},
      {"p", LineClass::COMMAND_LINE, 0},
      {" x", LineClass::COMMAND_LINE, 1},
      {"1 2", LineClass::INVALID_LINE, 0},
      {"4a", LineClass::INVALID_LINE, 0},
      {"-5", LineClass::INVALID_LINE, 0},
      {"+5", LineClass::INVALID_LINE, 0},
      {"++", LineClass::INVALID_LINE, 0},
      {"+ +", LineClass::INVALID_LINE, 0},
      {"ep", LineClass::INVALID_LINE, 0},
      {"xyz", LineClass::INVALID_LINE, 0},
      {" x5", LineClass::INVALID_LINE, 1},
      {"q", LineClass::INVALID_LINE, 0},
      {"1.5", LineClass::INVALID_LINE, 0},
      {"1/2", LineClass::INVALID_LINE, 0},  // '/' and ':' lie on either side of the digits
      {"7:", LineClass::INVALID_LINE, 0},
      {"/", LineClass::INVALID_LINE, 0},
      {":", LineClass::INVALID_LINE, 0},
      {"\t", LineClass::INVALID_LINE, 0},
      {"1\r", LineClass::INVALID_LINE, 0},
      {" \t1", LineClass::INVALID_LINE, 1},
      {"\xb2", LineClass::INVALID_LINE, 0},
  };
  for (const ClassCase& c : cases) {
    int firstIdx = 12345;
    std::int32_t number = 12345;
    std::string bytes;
    EXPECT_EQ(checkInput(lineIn(bytes, c.line), &firstIdx, &number), c.expected)
        << '"' << c.line << '"';
    EXPECT_EQ(firstIdx, c.firstIdx) << '"' << c.line << '"';
    if (c.expected != LineClass::NUMBER_LINE) {
      EXPECT_EQ(number, 12345) << "number set for " << c.line;
    }
  }
}

TEST(CheckInput, ALineEndsAtItsLengthOrItsFirstZeroByte) {
  // Past a line's newline lies whatever is next in the buffer: never look at it.
  struct Case {
    std::string_view bytes;
    std::size_t length;
    LineClass expected;
    int firstIdx;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"12 3", 2, LineClass::NUMBER_LINE, 0},
      {"1x", 1, LineClass::NUMBER_LINE, 0},
      {"+ +", 1, LineClass::COMMAND_LINE, 0},
      {"  x", 2, LineClass::BLANK_LINE, -1},
      {"ab", 0, LineClass::BLANK_LINE, -1},
      {"\0p"sv, 2, LineClass::BLANK_LINE, -1},
      {"  \0p"sv, 4, LineClass::BLANK_LINE, -1},
      {"7\0 q"sv, 4, LineClass::NUMBER_LINE, 0},
      {"7 \0q"sv, 4, LineClass::NUMBER_LINE, 0},
      {" e\0e"sv, 4, LineClass::COMMAND_LINE, 1},
      {"e \0 e"sv, 5, LineClass::COMMAND_LINE, 0},
      {"q\0"sv, 2, LineClass::INVALID_LINE, 0},
      // Lines of one byte.
      {"\0x"sv, 1, LineClass::BLANK_LINE, -1},
      {" 5"sv, 1, LineClass::BLANK_LINE, -1},
      {"5 "sv, 1, LineClass::NUMBER_LINE, 0},
      {"xq"sv, 1, LineClass::COMMAND_LINE, 0},
      {"qx"sv, 1, LineClass::INVALID_LINE, 0},
  };
  for (const Case& c : cases) {
    int firstIdx = 12345;
    std::int32_t number = 0;
    std::string bytes;
    EXPECT_EQ(checkInput(lineIn(bytes, c.bytes, c.length), &firstIdx, &number), c.expected)
        << '"' << c.bytes << "\" of " << c.length;
    EXPECT_EQ(firstIdx, c.firstIdx) << '"' << c.bytes << "\" of " << c.length;
  }
}

TEST(CheckInput, AZeroByteWithinCapacityEndsALineTheReaderCut) {
  // Lines as the reader cuts them: the first ends at its zero byte, well within the bytes kept;
  // the second's zero byte is the 104th, too late to end the line within its first 103 bytes.
  std::string bytes = "12";
  bytes += '\0';
  bytes += std::string(500, 'a') + "\n";
  bytes += std::string(kLineCapacity, ' ');
  bytes += '\0';
  bytes += "x\n";
  Reader in;
  openStringReader(in, bytes);
  Line line;
  int firstIdx = -2;
  std::int32_t number = -2;
  ASSERT_TRUE(readLine(in, line));
  EXPECT_FALSE(isOverLong(line));
  EXPECT_EQ(checkInput(line, &firstIdx, &number), LineClass::NUMBER_LINE);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(firstNonSpaceChar(line, firstIdx), '1');
  ASSERT_TRUE(readLine(in, line));
  EXPECT_TRUE(isOverLong(line));
  EXPECT_EQ(checkInput(line, &firstIdx, &number), LineClass::INVALID_LINE);
  EXPECT_EQ(firstIdx, -1);
  EXPECT_EQ(firstNonSpaceChar(line, firstIdx), '\0') << "the first byte past the cut";
}

TEST(FirstNonSpaceChar, LooksPastTheCutOfAnOverLongLineOnly) {
  struct Case {
    std::string bytes;
    char expected;
  };
  const std::string spaces(kLineCapacity, ' ');
  const Case cases[] = {
      {"  x\n", 'x'},
      {"   \n", '\0'},
      {"\n", '\0'},
      {spaces + "\n", '\0'},                         // all of it kept
      {spaces + "   x\n", 'x'},                      // cut, and x the first byte past the cut
      {spaces + "\t x\n", '\t'},                     // only the space is skipped
      {spaces + std::string(300, ' ') + "\n", ' '},  // cut, and nothing past it but spaces
      {" 7" + spaces + "x\n", '7'},
      {" " + std::string(1, '\0') + spaces + "x\n", '\0'},  // ended by its zero byte, not cut
  };
  for (const Case& c : cases) {
    Reader in;
    openStringReader(in, c.bytes);
    Line line;
    ASSERT_TRUE(readLine(in, line)) << testing::PrintToString(c.bytes);
    int firstIdx = -2;
    std::int32_t number = -2;
    checkInput(line, &firstIdx, &number);
    EXPECT_EQ(firstNonSpaceChar(line, firstIdx), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(NextNonSpaceChar, SkipsSpacesAfterPos) {
  EXPECT_EQ(nextNonSpaceChar("ab", 2, 0), 'b');
  EXPECT_EQ(nextNonSpaceChar("a  b", 4, 0), 'b');
  EXPECT_EQ(nextNonSpaceChar("a", 1, 0), '\0');
  EXPECT_EQ(nextNonSpaceChar("a   ", 4, 0), '\0');
  EXPECT_EQ(nextNonSpaceChar("a b c", 5, 2), 'c');
  EXPECT_EQ(nextNonSpaceChar("a  b", 3, 0), '\0') << "b lies past the line's end";
}

TEST(GetFirstNonSpaceIdx, StopsAtTheLinesEnd) {
  EXPECT_EQ(getFirstNonSpaceIdx("  7", 3), 2);
  EXPECT_EQ(getFirstNonSpaceIdx("  7", 2), -1);
  EXPECT_EQ(getFirstNonSpaceIdx("", 0), -1);
  EXPECT_EQ(getFirstNonSpaceIdx(" \0 7", 4), -1);
}

TEST(CheckInput, ConvertsNumbersUpToTheLargestInt32) {
  struct Case {
    const char* line;
    std::int32_t expected;  // or kOutOfRange
  };
  const Case cases[] = {
      {"0", 0},
      {"007", 7},
      {"  42  ", 42},
      {"2147483647", 2147483647},
      {"0000000000002147483647", 2147483647},
      {"2147483648", kOutOfRange},
      {"4294967296", kOutOfRange},
      {"99999999999999999999999999", kOutOfRange},
      {"0000", 0},
      {"1000000000", 1000000000},
      {"2147483640", 2147483640},
      {"9999999999", kOutOfRange},   // ten digits, beyond the largest
      {"10000000000", kOutOfRange},  // eleven
      {"00000000002147483648", kOutOfRange},
      {"18446744073709551617", kOutOfRange},  // wraps to 1 in 64 bits
      {"4294967338", kOutOfRange},            // wraps to 42 in 32 bits
  };
  for (const Case& c : cases) {
    int firstIdx = -1;
    std::int32_t number = 12345;
    std::string bytes;
    ASSERT_EQ(checkInput(lineIn(bytes, c.line), &firstIdx, &number), LineClass::NUMBER_LINE)
        << c.line;
    EXPECT_EQ(number, c.expected) << c.line;
  }
  // Only the line's own digits count, however many zeros lead them and whatever follows them.
  for (const char* digits : {"0000000000000000", "00000000000099999"}) {
    int firstIdx = -1;
    std::int32_t number = 12345;
    std::string bytes;
    ASSERT_EQ(checkInput(lineIn(bytes, digits, 12), &firstIdx, &number), LineClass::NUMBER_LINE)
        << digits;
    EXPECT_EQ(number, 0) << "the first 12 bytes of " << digits;
  }
}

// How a line came out of a classifier, for comparing two of them.
std::string describe(LineClass lineClass, int firstIdx, std::int64_t number) {
  return "class " + std::to_string(static_cast<int>(lineClass)) + ", firstIdx " +
         std::to_string(firstIdx) + ", number " + std::to_string(number);
}

TEST(CheckInput, TellsEveryLineOfOneOrTwoBytesAsClassifyLineDoes) {
  // checkInput tells these lines itself, and hands the rest to classifyLine, which classifies any
  // line: the two must agree on every one, over all 256 byte values. A digit follows each line's
  // newline, which neither may take for part of it.
  for (std::size_t length = 1; length <= 2; ++length) {
    const unsigned lines = length == 1 ? 256 : 256 * 256;
    for (unsigned bytes = 0; bytes < lines; ++bytes) {
      const char line[] = {static_cast<char>(bytes & 0xff), static_cast<char>(bytes >> 8), '7'};
      std::string storage;
      const Line whole = lineIn(storage, std::string_view(line, sizeof line), length);
      int firstIdx = -2;
      std::int32_t number = -2;
      const LineClass got = checkInput(whole, &firstIdx, &number);
      const Classification want = classifyLine(whole);
      if (got != want.lineClass || firstIdx != want.firstIdx ||
          (got == LineClass::NUMBER_LINE && number != want.number)) {
        ADD_FAILURE() << testing::PrintToString(std::string(line, length)) << ": checkInput gives "
                      << describe(got, firstIdx, number) << "; classifyLine "
                      << describe(want.lineClass, want.firstIdx, want.number);
        return;
      }
    }
  }
}

// Calls check(line) for every line of `length` bytes over `alphabet`, until it returns false, and
// returns false if it did. Eight digits follow each line's newline, which the classifier must not
// take for part of it.
template <typename Check>
bool checkEveryLine(std::string_view alphabet, std::size_t length, Check check) {
  std::vector<std::size_t> letter(length, 0);  // the line as indices into `alphabet`
  std::string buffer = std::string(length, alphabet[0]) + "\n99999999";
  for (;;) {
    if (!check(std::string_view(buffer.data(), length))) return false;
    // The next line, as an odometer turns: the last byte fastest.
    std::size_t i = length;
    while (i > 0 && ++letter[i - 1] == alphabet.size()) {
      letter[i - 1] = 0;
      buffer[i - 1] = alphabet[0];
      --i;
    }
    if (i == 0) return true;
    buffer[i - 1] = alphabet[letter[i - 1]];
  }
}

// Returns true when classifyLine classifies `line` as the model's classifier, which reads the
// digits one by one, does; else adds a failure.
bool classifiesAsDigitByDigit(std::string_view line) {
  const Classification got = classifyLine(Line{line.data(), line.size()});
  const ModelLine want = classifyModelLine(line);
  if (got.lineClass == toLineClass(want.kind) && got.firstIdx == want.firstIdx &&
      (got.lineClass != LineClass::NUMBER_LINE || got.number == want.number)) {
    return true;
  }
  ADD_FAILURE() << testing::PrintToString(std::string(line)) << ": classifyLine gives "
                << describe(got.lineClass, got.firstIdx, got.number) << "; digit by digit, "
                << describe(toLineClass(want.kind), want.firstIdx, want.number);
  return false;
}

// Returns true when classifyShortLine classifies `line` as classifyLine, the general path, does,
// with `fill` in every byte around the line that the short path may read (the margin before it,
// and the bytes past its newline): they are not the line's. Else adds a failure.
bool classifiesShortAsGeneral(std::string_view line, char fill) {
  std::string storage(kLineMargin, fill);
  storage += line;
  storage += '\n';
  storage += std::string(kLineMargin, fill);
  const Line whole{storage.data() + kLineMargin, line.size()};
  const Classification got = classifyShortLine(whole);
  const Classification want = classifyLine(whole);
  if (got.lineClass == want.lineClass && got.firstIdx == want.firstIdx &&
      (got.lineClass != LineClass::NUMBER_LINE || got.number == want.number)) {
    return true;
  }
  ADD_FAILURE() << testing::PrintToString(std::string(line)) << " amid "
                << testing::PrintToString(std::string(1, fill)) << ": classifyShortLine gives "
                << describe(got.lineClass, got.firstIdx, got.number) << "; classifyLine "
                << describe(want.lineClass, want.firstIdx, want.number);
  return false;
}

TEST(ClassifyShortLine, ClassifiesEveryShortLineAsTheGeneralPathDoes) {
  // Lines of every length the short path takes, over the bytes that matter to it: the least and
  // the greatest digit and the bytes either side of them, the space, the commands (x among them)
  // and a letter, the zero byte that ends a line, a tab, and a byte past 127. What lies around a
  // line is a digit, a space or a zero byte, each of which would change the line's class were it
  // taken for part of it.
  const std::string_view every("09/: +ex\0q\t\xb2", 12);
  for (const char fill : {'7', ' ', '\0'}) {
    for (std::size_t length = 0; length <= 5; ++length) {
      if (!checkEveryLine(every, length, [fill](std::string_view line) {
            return classifiesShortAsGeneral(line, fill);
          })) {
        return;
      }
    }
  }
  // Longer lines over fewer bytes: numbers of every length and place among spaces, with a zero
  // byte or a command anywhere.
  for (std::size_t length = 6; length <= 8; ++length) {
    if (!checkEveryLine(std::string_view("09 \0+", 5), length, [](std::string_view line) {
          return classifiesShortAsGeneral(line, '5');
        })) {
      return;
    }
  }
  for (std::size_t length = 9; length <= 11; ++length) {
    if (!checkEveryLine("19 ", length, [](std::string_view line) {
          return classifiesShortAsGeneral(line, '5');
        })) {
      return;
    }
  }
  // The longest: digits of every length at every place among spaces, alone and with one byte
  // changed at every place to one that may end the line, make it a command or make it invalid.
  for (std::size_t length = 12; length <= kShortLine; ++length) {
    for (std::size_t lead = 0; lead <= length; ++lead) {
      for (std::size_t digits = 0; lead + digits <= length; ++digits) {
        std::string line = std::string(lead, ' ') + std::string(length - lead, ' ');
        for (std::size_t i = 0; i < digits; ++i) line[lead + i] = "1908"[i % 4];
        if (!classifiesShortAsGeneral(line, '5')) return;
        for (std::size_t at = 0; at < length; ++at) {
          for (const char other : {'\0', '+', 'x', '/'}) {
            std::string changed = line;
            changed[at] = other;
            if (!classifiesShortAsGeneral(changed, '5')) return;
          }
        }
      }
    }
  }
}

TEST(ClassifyShortLine, ConvertsNumbersOfUpToSixteenDigits) {
  // The edges of the conversion, each as long as the short path takes, and longer.
  const char* const lines[] = {
      "2147483647",       "2147483648",       "0000002147483647", "0000002147483648",
      "9999999999999999", "1000000000000000", "4294967338",       "  2147483647    ",
      "               7", "7               ", "000000000000000",  "1234567890123456",
      "99999999",         "100000000",        "12345678 ",        " 123456789",
  };
  for (const char* line : lines) {
    for (const char fill : {'9', '\0'}) EXPECT_TRUE(classifiesShortAsGeneral(line, fill));
  }
}

TEST(ClassifyLine, ConvertsNumbersOfEightToTwelveBytesAsTheModelDoes) {
  // The general path against the model, which reads the digits its own way. Every line of 8 to
  // 10 bytes over the least and the greatest digit, the bytes on either side of the digits ('/'
  // below '0', ':' above '9') and the space puts each of these at each place, with the others
  // digits and not: 12.1 million lines. (Every other byte alone at each place is tried by the
  // boundary tests.)
  for (std::size_t length = 8; length <= 10; ++length) {
    if (!checkEveryLine("09/: ", length, classifiesAsDigitByDigit)) return;
  }
  // Every line of 11 and 12 bytes over the two digits and the space: numbers of 8 to 12 digits
  // after and before spaces, with leading zeros and without, in range and out.
  for (std::size_t length = 11; length <= 12; ++length) {
    if (!checkEveryLine("09 ", length, classifiesAsDigitByDigit)) return;
  }
}

}  // namespace
}  // namespace pila
