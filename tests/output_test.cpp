#include "output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

TEST(Writer, KeepsBytesUntilFlushed) {
  Writer out;
  std::string sink;
  openStringWriter(out, sink);
  put(out, "> ");
  putLine(out, "abc");
  EXPECT_EQ(sink, "");
  EXPECT_TRUE(flush(out));
  EXPECT_EQ(sink, "> abc\n");
}

TEST(Writer, NumbersAreWrittenAsPrintfWould) {
  Writer out;
  std::string sink;
  openStringWriter(out, sink);
  for (std::int32_t v : {0, 7, -1, 2147483647, -2147483647 - 1}) putNumberLine(out, v);
  flush(out);
  EXPECT_EQ(sink, "0\n7\n-1\n2147483647\n-2147483648\n");
}

TEST(Writer, WritesMoreThanItsBufferHolds) {
  Writer out;
  std::string sink;
  openStringWriter(out, sink);
  const std::string big(3 * kWriteBufferSize + 17, 'z');
  put(out, "a");
  put(out, big);
  put(out, "b");
  EXPECT_EQ(sink.size(), 3 * kWriteBufferSize);  // only whole buffers went out
  flush(out);
  EXPECT_EQ(sink, "a" + big + "b");
}

TEST(Writer, RecordsTheFirstWriteErrorAndDropsLaterOutput) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  Writer out;
  openWriter(out, full);
  put(out, "> ");
  EXPECT_FALSE(flush(out));
  EXPECT_EQ(out.error, ENOSPC);
  put(out, "more");
  EXPECT_FALSE(flush(out));
  EXPECT_EQ(out.used, 0u);
  close(full);
}

}  // namespace
