#include "writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "first_difference.h"
#include "stream_fixture.h"

namespace pila {
namespace {

TEST(Writer, KeepsBytesUntilFlushed) {
  auto out = garbage<Writer>();
  std::string sink;
  openStringWriter(*out, sink);
  put(*out, "> ");
  putLine(*out, "abc");
  EXPECT_EQ(sink, "");
  EXPECT_TRUE(flush(*out));
  EXPECT_EQ(sink, "> abc\n");
}

TEST(Writer, NumbersAreWrittenAsPrintfWould) {
  auto out = garbage<Writer>();
  std::string sink;
  openStringWriter(*out, sink);
  for (std::int32_t v : {0, 7, -1, 2147483647, -2147483647 - 1}) putNumberLine(*out, v);
  flush(*out);
  EXPECT_EQ(sink, "0\n7\n-1\n2147483647\n-2147483648\n");
}

// Digits are made in groups of four, then two, then one: every count of digits, either side of
// each power of ten, either sign.
TEST(Writer, NumbersOfEveryLengthAreWrittenAsPrintfWould) {
  auto out = garbage<Writer>();
  std::string sink;
  openStringWriter(*out, sink);
  std::string expected;
  for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
    for (const std::int64_t near : {power - 1, power, power + 1}) {
      for (const std::int64_t v : {near, -near}) {
        putNumberLine(*out, static_cast<std::int32_t>(v));
        expected += std::to_string(v) + "\n";
      }
    }
  }
  flush(*out);
  EXPECT_EQ(sink, expected);
}

TEST(Writer, WritesMoreThanItsBufferHolds) {
  for (std::size_t capacity : {kWriteBufferSize, kLongestNumberLine, std::size_t{100}}) {
    auto out = garbage<Writer>();
    std::string sink;
    openStringWriter(*out, sink, capacity);
    const std::string big(3 * capacity + 17, 'z');
    put(*out, "a");
    put(*out, big);
    put(*out, "b");
    EXPECT_EQ(sink.size(), (1 + big.size()) / capacity * capacity) << "only whole buffers go out";
    std::string expected = "a" + big + "b";
    for (std::uint32_t i = 0; i < 20000; ++i) {
      const auto v = static_cast<std::int32_t>(i * 1000003u);  // negative ones too
      putNumberLine(*out, v);
      expected += std::to_string(v) + "\n";
      // What is not yet written never exceeds one buffer.
      ASSERT_LE(expected.size() - sink.size(), capacity) << "capacity " << capacity;
    }
    flush(*out);
    EXPECT_EQ(sink, expected) << "capacity " << capacity;
  }
}

TEST(Writer, RecordsTheFirstWriteErrorAndDropsLaterOutput) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  auto out = garbage<Writer>();
  openWriter(*out, full);
  put(*out, "> ");
  EXPECT_FALSE(flush(*out));
  EXPECT_EQ(writeError(*out), ENOSPC);
  put(*out, "more");
  EXPECT_FALSE(flush(*out));
  EXPECT_EQ(out->cursor, out->buffer) << "nothing is kept after a failure";
  close(full);
}

TEST(Writer, WritesEverythingThroughShortAndInterruptedWrites) {
  // A pipe of one page, drained slowly while signals interrupt the writer again and again.
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);
  std::string expected;
  for (int i = 0; expected.size() < 3 * kWriteBufferSize; ++i) expected += std::to_string(i) + ",";
  const Interrupter interrupter;
  std::string received;
  std::thread drain([&] {
    char chunk[1000];
    for (;;) {
      interrupter.interrupt();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  auto out = garbage<Writer>();
  openWriter(*out, fds[1]);
  put(*out, expected);
  const bool flushed = flush(*out);
  close(fds[1]);  // lets the drain end even if the writer gave up early
  drain.join();
  close(fds[0]);
  EXPECT_TRUE(flushed);
  EXPECT_EQ(writeError(*out), 0);
  EXPECT_EQ(firstDifference(received, expected), "");
}

}  // namespace
}  // namespace pila
