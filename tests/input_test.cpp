#include "input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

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
    int digitCount = 12345;
    EXPECT_EQ(checkInput(c.line, &firstIdx, &digitCount), c.expected) << '"' << c.line << '"';
    EXPECT_EQ(firstIdx, c.firstIdx) << '"' << c.line << '"';
    if (c.expected == LineClass::NUMBER_LINE) {
      EXPECT_EQ(digitCount, static_cast<int>(std::strspn(c.line + firstIdx, "0123456789")))
          << '"' << c.line << '"';
    }
  }
}

TEST(NextNonSpaceChar, SkipsSpacesAfterPos) {
  EXPECT_EQ(nextNonSpaceChar("ab", 0), 'b');
  EXPECT_EQ(nextNonSpaceChar("a  b", 0), 'b');
  EXPECT_EQ(nextNonSpaceChar("a", 0), '\0');
  EXPECT_EQ(nextNonSpaceChar("a   ", 0), '\0');
  EXPECT_EQ(nextNonSpaceChar("a b c", 2), 'c');
}

TEST(ToNumber, ConvertsUpToTheLargestInt32) {
  struct Case {
    const char* line;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"0000000000002147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"4294967296", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"0000", 0},
      {"1000000000", 1000000000},
      {"2147483640", 2147483640},
      {"9999999999", std::nullopt},   // ten digits, beyond the largest
      {"10000000000", std::nullopt},  // eleven
      {"00000000002147483648", std::nullopt},
      {"18446744073709551617", std::nullopt},  // wraps to 1 in 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toNumber(c.line, static_cast<int>(std::strlen(c.line))), c.expected) << c.line;
  }
  EXPECT_EQ(toNumber("42  ", 2), 42);  // only the digits counted are looked at
  EXPECT_EQ(toNumber("4294967295", 9), 429496729);
}

}  // namespace
}  // namespace pila
