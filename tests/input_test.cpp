#include "input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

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
      {"\t", LineClass::INVALID_LINE, 0},
      {"1\r", LineClass::INVALID_LINE, 0},
      {" \t1", LineClass::INVALID_LINE, 1},
      {"\xb2", LineClass::INVALID_LINE, 0},
  };
  for (const ClassCase& c : cases) {
    int firstIdx = 12345;
    EXPECT_EQ(checkInput(c.line, &firstIdx), c.expected) << '"' << c.line << '"';
    EXPECT_EQ(firstIdx, c.firstIdx) << '"' << c.line << '"';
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
  };
  for (const Case& c : cases) EXPECT_EQ(toNumber(c.line, 0), c.expected) << c.line;
  EXPECT_EQ(toNumber("  42  ", 2), 42);
}

// Splits `bytes` into lines with readLine, from a string source to a string sink.
struct ReadLine {
  std::string text;  // up to the first zero byte
  bool overLong;
  char overflowLead;
};

std::vector<ReadLine> readAll(const std::string& bytes) {
  Reader in;
  Writer out;
  std::string sink;
  openStringReader(in, bytes);
  openStringWriter(out, sink);
  std::vector<ReadLine> lines;
  Line line;
  while (readLine(in, out, line)) lines.push_back({line.text, line.overLong, line.overflowLead});
  EXPECT_EQ(in.error, 0);
  return lines;
}

TEST(ReadLine, SplitsAtNewlines) {
  const std::vector<ReadLine> lines = readAll("1\n\n  +\nlast");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "1");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "  +");
  EXPECT_EQ(lines[3].text, "last");
  for (const ReadLine& l : lines) EXPECT_FALSE(l.overLong);
}

TEST(ReadLine, NoLineAfterAFinalNewline) {
  EXPECT_TRUE(readAll("").empty());
  EXPECT_EQ(readAll("\n").size(), 1u);
  EXPECT_EQ(readAll("a\n").size(), 1u);
}

TEST(ReadLine, KeepsUpToCapacityAndFlagsLongerLines) {
  const std::string full(kLineCapacity, '1');
  const std::vector<ReadLine> lines =
      readAll(full + "\n" + full + "2\n" + std::string(kLineCapacity + 1, ' ') + "\n" +
              std::string(kLineCapacity, ' ') + "   x\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].overLong);
  EXPECT_EQ(lines[0].text, full);
  EXPECT_TRUE(lines[1].overLong);
  EXPECT_EQ(lines[1].text, full);
  EXPECT_EQ(lines[1].overflowLead, '2');
  EXPECT_TRUE(lines[2].overLong);
  EXPECT_EQ(lines[2].overflowLead, ' ');  // nothing but spaces beyond the kept part
  EXPECT_TRUE(lines[3].overLong);
  EXPECT_EQ(lines[3].overflowLead, 'x');
}

TEST(ReadLine, AZeroByteWithinCapacityEndsTheLine) {
  std::string bytes = "12";
  bytes += '\0';
  bytes += std::string(500, 'a') + "\n";
  bytes += std::string(kLineCapacity, 'b');
  bytes += '\0';
  bytes += "\n";
  const std::vector<ReadLine> lines = readAll(bytes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0].overLong);
  EXPECT_EQ(lines[0].text, "12");
  // The zero byte is the 104th: too late to end the line within its first 103 bytes.
  EXPECT_TRUE(lines[1].overLong);
  EXPECT_EQ(lines[1].overflowLead, '\0');
}

TEST(ReadLine, FlushesOutputBeforeReadingAFileDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "7\n", 2), 2);
  close(fds[1]);
  Reader in;
  Writer out;
  std::string sink;
  openReader(in, fds[0]);
  openStringWriter(out, sink);
  put(out, "> ");
  Line line;
  ASSERT_TRUE(readLine(in, out, line));
  EXPECT_EQ(sink, "> ");
  EXPECT_STREQ(line.text, "7");
  EXPECT_FALSE(readLine(in, out, line));
  EXPECT_EQ(in.error, 0);
  close(fds[0]);
}

TEST(ReadLine, ReportsAReadError) {
  Reader in;
  Writer out;
  std::string sink;
  openReader(in, 1000);  // a descriptor that is not open
  openStringWriter(out, sink);
  Line line;
  EXPECT_FALSE(readLine(in, out, line));
  EXPECT_EQ(in.error, EBADF);
}

}  // namespace
