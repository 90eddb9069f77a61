#include "input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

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
    EXPECT_EQ(checkInput(c.line, std::strlen(c.line), &firstIdx, &number), c.expected)
        << '"' << c.line << '"';
    EXPECT_EQ(firstIdx, c.firstIdx) << '"' << c.line << '"';
    if (c.expected != LineClass::NUMBER_LINE) {
      EXPECT_EQ(number, 12345) << "number set for " << c.line;
    }
  }
}

TEST(CheckInput, ALineEndsAtItsLengthOrItsFirstZeroByte) {
  // The bytes of a line are followed by whatever lies next in the buffer: never look at them.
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
    EXPECT_EQ(checkInput(c.bytes.data(), c.length, &firstIdx, &number), c.expected)
        << '"' << c.bytes << "\" of " << c.length;
    EXPECT_EQ(firstIdx, c.firstIdx) << '"' << c.bytes << "\" of " << c.length;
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
    ASSERT_EQ(checkInput(c.line, std::strlen(c.line), &firstIdx, &number), LineClass::NUMBER_LINE)
        << c.line;
    EXPECT_EQ(number, c.expected) << c.line;
  }
  // Only the line's own digits count, however many zeros lead them and whatever follows them.
  for (const char* bytes : {"0000000000000000", "00000000000099999"}) {
    int firstIdx = -1;
    std::int32_t number = 12345;
    ASSERT_EQ(checkInput(bytes, 12, &firstIdx, &number), LineClass::NUMBER_LINE) << bytes;
    EXPECT_EQ(number, 0) << "the first 12 bytes of " << bytes;
  }
}

}  // namespace
}  // namespace pila
