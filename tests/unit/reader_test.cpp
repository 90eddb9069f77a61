#include "reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "stream_fixture.h"
#include "writer.h"

namespace pila {
namespace {

// The text of `line`, up to its first zero byte.
std::string textOf(const Line& line) {
  EXPECT_LE(line.length, kLineCapacity);
  return {line.text, strnlen(line.text, line.length)};
}

// What readLine made of one line.
struct ReadLine {
  std::string text;  // up to the first zero byte
  bool cut;
  char firstPastCut;  // ' ' for a line that is not cut
  bool operator==(const ReadLine&) const = default;
};

// Splits `bytes` into lines with readLine from a string source taking `blockSize` bytes a read,
// then failing with `error` if it is not 0. The reader's error is stored in `error`.
std::vector<ReadLine> readAll(std::string_view bytes, std::size_t blockSize, int& error) {
  auto in = garbage<Reader>();
  openStringReader(*in, bytes, blockSize, error);
  std::vector<ReadLine> lines;
  Line line;
  while (readLine(*in, line)) {
    // Past the bytes of a line that was not cut lies its newline, always, or a line's classifier
    // could take what lies beyond for part of the line.
    if (!isCut(line)) {
      EXPECT_EQ(line.text[line.length], '\n') << testing::PrintToString(bytes);
    }
    // The margin on either side of the line's start lies within the bytes where the reader keeps
    // its lines, for the short lines' classifier to read.
    EXPECT_GE(line.text - kLineMargin, in->bytes) << testing::PrintToString(bytes);
    EXPECT_LE(line.text + kLineMargin, in->bytes + sizeof in->bytes)
        << testing::PrintToString(bytes);
    lines.push_back({textOf(line), isCut(line), isCut(line) ? firstPastCut(line) : ' '});
  }
  error = readError(*in);
  return lines;
}

std::vector<ReadLine> readAll(std::string_view bytes, std::size_t blockSize = kReadBufferSize) {
  int error = 0;
  std::vector<ReadLine> lines = readAll(bytes, blockSize, error);
  EXPECT_EQ(error, 0);
  return lines;
}

// Windows of bytes near the newline's: itself, with its high bit, its neighbours, the zero byte,
// 0xFF and a space, mixed as a fixed sequence of pseudo-random choices gives them.
TEST(NewlinesAt, EachBitSaysWhetherItsByteIsANewline) {
  constexpr unsigned char kBytes[] = {'\n', '\n' | 0x80, '\n' - 1, '\n' + 1, 0x00, 0xFF, ' '};
  std::uint32_t state = 1;
  for (int round = 0; round < 2000; ++round) {
    char window[kNewlineWindow];
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < kNewlineWindow; ++i) {
      state = state * 1103515245 + 12345;
      // Rounds 0 and 1: every byte a newline, then none.
      const unsigned pick = round < 2 ? (round == 0 ? 0 : 5) : (state >> 16) % std::size(kBytes);
      window[i] = static_cast<char>(kBytes[pick]);
      if (pick == 0) expected |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(newlinesAt(window), expected) << "round " << round;
  }
}

TEST(ReadLine, SplitsAtNewlines) {
  const std::vector<ReadLine> lines = readAll("1\n\n  +\nlast");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "1");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "  +");
  EXPECT_EQ(lines[3].text, "last");
  for (const ReadLine& l : lines) EXPECT_FALSE(l.cut);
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
  EXPECT_FALSE(lines[0].cut);
  EXPECT_EQ(lines[0].text, full);
  EXPECT_TRUE(lines[1].cut);
  EXPECT_EQ(lines[1].text, full);
  EXPECT_EQ(lines[1].firstPastCut, '2');
  EXPECT_TRUE(lines[2].cut);
  EXPECT_EQ(lines[2].firstPastCut, ' ');  // nothing but spaces beyond the kept part
  EXPECT_TRUE(lines[3].cut);
  EXPECT_EQ(lines[3].firstPastCut, 'x');
}

TEST(ReadLine, AZeroByteIsALineByteLikeAnyOther) {
  // What a zero byte means is for the line's classifier to say (input_test.cpp): the reader cuts
  // a line at kLineCapacity bytes whatever they are.
  std::string bytes = "12";
  bytes += '\0';
  bytes += std::string(500, 'a') + "\n";
  bytes += std::string(kLineCapacity, 'b');
  bytes += '\0';
  bytes += "\n";
  const std::vector<ReadLine> lines = readAll(bytes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].cut);
  EXPECT_EQ(lines[0].text, "12");
  EXPECT_EQ(lines[0].firstPastCut, 'a');
  EXPECT_TRUE(lines[1].cut);
  EXPECT_EQ(lines[1].firstPastCut, '\0');
}

TEST(ReadLine, LinesAreTheSameHoweverTheInputIsSplitIntoReads) {
  std::string bytes = "42\n  +  \n\n";
  bytes += std::string(kLineCapacity, '7') + "\n";
  bytes += std::string(kLineCapacity + 1, '7') + "\n";
  bytes += std::string(kLineCapacity + 40, ' ') + "  x y\n";
  bytes += std::string(3, '\0') + "5\n";
  bytes += "last";
  const std::vector<ReadLine> whole = readAll(bytes);
  ASSERT_EQ(whole.size(), 8u);
  for (std::size_t blockSize = 1; blockSize <= bytes.size(); ++blockSize) {
    EXPECT_EQ(readAll(bytes, blockSize), whole) << "blocks of " << blockSize << " bytes";
  }
}

TEST(ReadLine, ALineIsTakenWholeOnlyWhenOneReadHoldsIt) {
  // The tests that read one input at several block sizes trust the string reader to hand exactly
  // `blockSize` bytes a read, as a pipe might: were it to hand more or fewer, or everything at
  // once, the lines they read would be the same, and only here would it show. takeWholeLine shows
  // where the reads end: it takes a line only where it lies whole in the buffer, after another
  // line of the same read, and is shorter than a newline window; readLine takes the others,
  // reading as it must. The lines are of every sort of length, from empty to kLineCapacity,
  // across the newline windows' edges.
  const std::size_t lengths[] = {1, 0, 2, 5, 64, 3, kLineCapacity, 0, 7, 63, 1, 65, 4};
  std::string bytes;
  std::vector<std::string> lines;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    starts.push_back(bytes.size());
    lines.emplace_back(lengths[i], static_cast<char>('a' + i));
    bytes += lines.back() + "\n";
  }
  for (std::size_t blockSize = 1; blockSize <= bytes.size() + 1; ++blockSize) {
    // A character a line: 'w' for a line taken whole, 'r' for one that readLine took.
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::size_t newline = starts[i] + lengths[i];
      const bool whole = starts[i] / blockSize == newline / blockSize &&
                         starts[i] % blockSize != 0 && lengths[i] < kNewlineWindow;
      expected += whole ? 'w' : 'r';
    }
    auto in = garbage<Reader>();
    openStringReader(*in, bytes, blockSize);
    std::string taken;
    std::vector<std::string> texts;
    ReaderPlace place = placeOf(*in);
    for (Line line;;) {
      if (takeWholeLine(place, line)) {
        taken += 'w';
        texts.push_back(textOf(line));
        continue;
      }
      setPlace(*in, place);
      if (!readLine(*in, line)) break;
      taken += 'r';
      texts.push_back(textOf(line));
      place = placeOf(*in);
    }
    EXPECT_EQ(readError(*in), 0);
    EXPECT_EQ(texts, lines) << "blocks of " << blockSize << " bytes";
    EXPECT_EQ(taken, expected) << "blocks of " << blockSize << " bytes";
  }
}

TEST(ReadLine, ALineCutShortByAReadErrorIsDropped) {
  struct Case {
    std::string bytes;
    std::size_t lines;  // whole lines before the failure
  };
  const Case cases[] = {
      {"5\n1", 1},
      {"5\n1\n", 2},
      {"", 0},
      {std::string(kLineCapacity + 10, '7'), 0},  // over-long, and never finished
  };
  for (const Case& c : cases) {
    for (std::size_t blockSize : {std::size_t{1}, std::size_t{2}, kReadBufferSize}) {
      int error = EIO;
      const std::vector<ReadLine> lines = readAll(c.bytes, blockSize, error);
      EXPECT_EQ(lines.size(), c.lines) << '"' << c.bytes << "\" in blocks of " << blockSize;
      EXPECT_EQ(error, EIO);
    }
  }
}

TEST(ReadLine, FlushesTheTiedWriterBeforeReading) {
  for (const bool tied : {true, false}) {
    FilledPipe input("7\n");
    auto in = garbage<Reader>();
    auto out = garbage<Writer>();
    std::string sink;
    openStringWriter(*out, sink);
    openReader(*in, input.readEnd, tied ? out.get() : nullptr);
    put(*out, "> ");
    Line line;
    ASSERT_TRUE(readLine(*in, line));
    EXPECT_EQ(textOf(line), "7");
    EXPECT_EQ(sink, tied ? "> " : "") << (tied ? "tied" : "untied");
    EXPECT_FALSE(readLine(*in, line));
    EXPECT_EQ(readError(*in), 0);
  }
}

TEST(ReadLine, ReadsNothingOnceTheTiedWriterHasFailed) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  FilledPipe input("7\n8\n");
  auto in = garbage<Reader>();
  auto out = garbage<Writer>();
  openWriter(*out, full);
  openReader(*in, input.readEnd, out.get());
  put(*out, "> ");
  Line line;
  EXPECT_FALSE(readLine(*in, line));
  EXPECT_EQ(readError(*in), 0);
  EXPECT_EQ(writeError(*out), ENOSPC);
  char left[8];
  EXPECT_EQ(read(input.readEnd, left, sizeof left), 4) << "the reader took input";
  close(full);
}

TEST(ReadLine, ReadsOnWhenASignalInterruptsAWait) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const Interrupter interrupter;
  const std::vector<std::string> sent = {"1", "22", "", "+", std::string(kLineCapacity, '3')};
  std::thread feed([&] {
    for (const std::string& l : sent) {
      // The reader is waiting by now, most often; the signal interrupts its read.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      interrupter.interrupt();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const std::string bytes = l + "\n";
      if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
    }
    close(fds[1]);
  });
  auto in = garbage<Reader>();
  openReader(*in, fds[0], nullptr);
  std::vector<std::string> lines;
  Line line;
  while (readLine(*in, line)) lines.push_back(textOf(line));
  feed.join();
  close(fds[0]);
  EXPECT_EQ(readError(*in), 0);
  EXPECT_EQ(lines, sent);
}

TEST(ReadLine, ReportsAReadError) {
  auto in = garbage<Reader>();
  openReader(*in, 1000, nullptr);  // a descriptor that is not open
  Line line;
  EXPECT_FALSE(readLine(*in, line));
  EXPECT_EQ(readError(*in), EBADF);
}

TEST(ReadLine, ReadsNothingMoreAfterAReadError) {
  // The descriptor fails, then holds lines: they are not read, and the first error stays.
  FilledPipe later("7\n");
  const int fd = dup(later.readEnd);
  ASSERT_GE(fd, 0);
  close(fd);
  auto in = garbage<Reader>();
  openReader(*in, fd, nullptr);
  Line line;
  EXPECT_FALSE(readLine(*in, line));
  ASSERT_EQ(dup2(later.readEnd, fd), fd);
  EXPECT_FALSE(readLine(*in, line));
  EXPECT_EQ(readError(*in), EBADF);
  char left[4];
  EXPECT_EQ(read(fd, left, sizeof left), 2) << "the reader read on";
  close(fd);
}

}  // namespace
}  // namespace pila
