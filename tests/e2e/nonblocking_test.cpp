// Standard streams in non-blocking mode, as an event loop or a program that died may hand them
// on: where a read or a write would block, pila waits, and nothing is lost, repeated or
// reordered. The mode belongs to the open file, which the parent shares, so pila leaves it set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "first_difference.h"
#include "model.h"
#include "process.h"

namespace {

using namespace std::chrono_literals;

// A pipe whose end `nonBlocking` (0 for reading, 1 for writing) is in non-blocking mode. Both
// ends close on exec; pila gets its end by dup2.
struct Pipe {
  int ends[2] = {-1, -1};
  explicit Pipe(int nonBlocking) {
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[nonBlocking], F_SETFL, O_NONBLOCK) != 0) {
      ADD_FAILURE() << "no pipe";
    }
  }
  ~Pipe() {
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
  }
  void closeEnd(int end) {
    close(ends[end]);
    ends[end] = -1;
  }
};

bool isNonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// Numbers that differ from line to line, so that a lost, repeated or reordered block shows.
std::string numberLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += std::to_string(i * 7919 % 1000003) + "\n";
  return lines;
}

TEST(NonBlocking, AnOutputPipeReadSlowlyGetsEveryByte) {
  if (underWrapper()) GTEST_SKIP() << "too slow under a wrapper";
  const std::string input = numberLines(200000) + "p\nx\n";
  Pipe output(1);
  std::string out;
  // Far slower than pila writes, so that the pipe is full whenever pila wants to write.
  std::thread reader([&] {
    char chunk[1024];
    for (ssize_t n; (n = read(output.ends[0], chunk, sizeof chunk)) > 0;) {
      out.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(100us);
    }
  });
  ProcessOptions options;
  options.stdoutFd = output.ends[1];
  const ProcessResult result = runPila(input, options);
  EXPECT_TRUE(isNonBlocking(output.ends[1])) << "pila changed the mode of its output";
  output.closeEnd(1);
  reader.join();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  const std::string expected = runModel(input).out;
  EXPECT_EQ(firstDifference(out, expected), "");
}

TEST(NonBlocking, AnInputPipeFedInBurstsIsReadWhole) {
  const std::string input =
      "12\n3"
      "4\n+\ne\np\n" +
      numberLines(3000) + "+\ne\n&\np\n" + "x\n";
  // The input arrives in these pieces, with a pause before each but the first: one line is split
  // between two of them.
  const std::size_t cuts[] = {0, 4, 14, 8000, input.size()};
  Pipe in(0);
  std::thread feeder([&] {
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
      if (i > 0) std::this_thread::sleep_for(30ms);
      const std::string_view piece(input.data() + cuts[i], cuts[i + 1] - cuts[i]);
      if (!writeAll(in.ends[1], piece)) ADD_FAILURE() << "pila stopped reading";
    }
    in.closeEnd(1);
  });
  ProcessOptions options;
  options.stdinFd = in.ends[0];
  const ProcessResult result = runPila("", options);
  feeder.join();
  EXPECT_TRUE(isNonBlocking(in.ends[0])) << "pila changed the mode of its input";
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, runModel(input).out);
}

TEST(NonBlocking, ATerminalTypedAtSlowly) {
  Child child = spawnPilaOnTerminal(-1, nullptr, true);
  std::string screen;
  ASSERT_TRUE(readUntil(child.out, screen, "> ", 5000ms));
  // Each line is typed only after a pause at the prompt: without the wait, pila's read fails at
  // once and what is typed next is lost.
  const std::pair<const char*, const char*> steps[] = {
      {"6\n", "6\r\n> "}, {"3\n", "3\r\n> "},      {"+\n", "+\r\n> "},
      {"e\n", "e\r\n> "}, {"p\n", "p\r\n9\r\n> "},
  };
  for (const auto& [keys, until] : steps) {
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(writeAll(child.in, keys));
    ASSERT_TRUE(readUntil(child.out, screen, until, 5000ms)) << screen;
  }
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(writeAll(child.in, "x\n"));
  const ProcessResult result = waitFor(child, 10s);
  EXPECT_EQ(screen + result.out, "> 6\r\n> 3\r\n> +\r\n> e\r\n> p\r\n9\r\n> x\r\n");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(NonBlocking, EveryOtherReadAndWriteWouldBlock) {
  // The fault shim fails every other read and write with EAGAIN and cuts the rest to 7 bytes, so
  // every path of the reader and the writer meets a wait: lines that lie whole in a read and
  // lines split across reads, an over-long line dropped across many reads, a last line without
  // a newline, a listing and messages split across writes.
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  const std::string cases[] = {
      "3\n4\n+\ne\np\nx\n",
      "1234567890\n  42  \n+\ne\np\nq\n+\ne\nx\n",
      std::string(300, '7') + "\n" + std::string(250, ' ') + "x\n",
      numberLines(500) + "p\n&\n|\ne\ne\np\n",
      "5\n6\n^\ne\np",
  };
  for (const std::string& input : cases) {
    ProcessOptions options;
    options.fault = "eagain";
    options.timeout = 20s;
    const ProcessResult result = runPila(input, options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "") << input.substr(0, 40);
    EXPECT_EQ(result.exitCode, 0) << input.substr(0, 40);
    EXPECT_EQ(result.out, runModel(input).out) << input.substr(0, 40);
  }
}

}  // namespace
