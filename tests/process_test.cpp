// Behaviour of the real binary that a transcript cannot show: failing streams, running out of
// memory, a driver that waits for each prompt, and a terminal.
#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Streams, AFailingOutputIsAnErrorWithStatus1) {
  struct Case {
    const char* device;
    int flags;
    std::string input;
    std::size_t repeats;
    const char* err;
  };
  const Case cases[] = {
      {"/dev/full", O_WRONLY, "1\n2\n+\ne\np\nx\n", 1,
       "pila: write error: No space left on device\n"},
      // Far more output than one buffer holds: pila must stop at the first failed write.
      {"/dev/full", O_WRONLY, "q\nq\nq\nq\nq\n", 200000,
       "pila: write error: No space left on device\n"},
      // Open, but not for writing.
      {"/dev/null", O_RDONLY, "x\n", 1, "pila: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    const int fd = open(c.device, c.flags);
    ASSERT_GE(fd, 0);
    ProcessOptions options;
    options.stdoutFd = fd;
    options.inputRepeats = c.repeats;
    const ProcessResult result = runPila(c.input, options);
    close(fd);
    EXPECT_EQ(result.err, c.err) << c.device;
    EXPECT_EQ(result.exitCode, 1) << c.device;
    if (c.repeats > 1) {
      EXPECT_LT(result.inputTaken, c.input.size() * c.repeats / 2) << "pila read on";
    }
  }
}

TEST(Streams, AnUnreadableInputIsAnErrorWithStatus1) {
  const int dir = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  ProcessOptions options;
  options.stdinFd = dir;
  const ProcessResult result = runPila("", options);
  close(dir);
  EXPECT_EQ(result.out, "> ");
  EXPECT_EQ(result.err, "pila: read error: Is a directory\n");
  EXPECT_EQ(result.exitCode, 1);
}

TEST(Streams, AReaderThatGoesAwayEndsTheRunQuietly) {
  Child child = spawnPila();
  std::string out;
  ASSERT_TRUE(readUntil(child.out, out, "> ", milliseconds(5000)));
  close(child.out);
  child.out = -1;
  // With nobody reading, the next write raises SIGPIPE, whose default action ends pila.
  std::string lines;
  for (int i = 0; i < 200000; ++i) lines += "p\n";
  writeAll(child.in, lines);
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_EQ(result.err, "");
}

TEST(Streams, WithSigpipeIgnoredAVanishedReaderIsAWriteError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody will ever read
  ProcessOptions options;
  options.stdoutFd = fds[1];
  options.sigpipeIgnored = true;
  const ProcessResult result = runPila("1\np\nx\n", options);
  close(fds[1]);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.err, "pila: write error: Broken pipe\n");
  EXPECT_EQ(result.exitCode, 1);
}

TEST(Memory, RunningOutOfMemoryIsAnAssertionNotACrash) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit allows";
#else
  ProcessOptions options;
  options.addressSpaceLimit = 64 << 20;
  options.inputRepeats = 1 << 20;  // far more pushes than 64 MiB can hold
  std::string pushes;
  for (int i = 0; i < 4096; ++i) pushes += "1\n";
  const ProcessResult result = runPila(pushes, options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGABRT);
  EXPECT_NE(result.err.find("Assertion `temp != nullptr' failed"), std::string::npos) << result.err;
#endif
}

TEST(Driver, APromptIsVisibleBeforeEachLineIsRead) {
  // The driver writes a line only once it has seen the prompt for it; without a flush before
  // each wait for input, this would hang, and the timeout fails the test instead.
  Child child = spawnPila();
  const char* lines[] = {"3\n", "4\n", "+\n", "e\n", "p\n"};
  std::string out;
  for (const char* line : lines) {
    ASSERT_TRUE(readUntil(child.out, out, "> ", milliseconds(5000))) << "so far: " << out;
    ASSERT_TRUE(writeAll(child.in, line));
  }
  ASSERT_TRUE(readUntil(child.out, out, "7\n> ", milliseconds(5000))) << "so far: " << out;
  ASSERT_TRUE(writeAll(child.in, "x\n"));
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_EQ(out + result.out, "> > > > > 7\n> ");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(Terminal, PromptsAnswersAndEndsOnX) {
  Child child = spawnPilaOnTerminal();
  std::string screen;
  ASSERT_TRUE(readUntil(child.out, screen, "> ", milliseconds(5000)));
  EXPECT_EQ(screen, "> ");  // the prompt is there before anything is typed
  ASSERT_TRUE(writeAll(child.in, "6\n"));
  ASSERT_TRUE(readUntil(child.out, screen, "6\r\n> ", milliseconds(5000))) << screen;
  ASSERT_TRUE(writeAll(child.in, "p\n"));
  ASSERT_TRUE(readUntil(child.out, screen, "p\r\n6\r\n> ", milliseconds(5000))) << screen;
  ASSERT_TRUE(writeAll(child.in, "x\n"));
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_EQ(screen + result.out, "> 6\r\n> p\r\n6\r\n> x\r\n");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(Terminal, EndOfFileAtThePromptEndsWithANewline) {
  Child child = spawnPilaOnTerminal();
  std::string screen;
  ASSERT_TRUE(readUntil(child.out, screen, "> ", milliseconds(5000)));
  ASSERT_TRUE(writeAll(child.in, "5\n"));
  ASSERT_TRUE(readUntil(child.out, screen, "5\r\n> ", milliseconds(5000))) << screen;
  ASSERT_TRUE(writeAll(child.in, "\x04"));  // Ctrl-D at the start of a line
  const ProcessResult result = waitFor(child, seconds(10));
  // The newline after the last prompt keeps the shell's prompt off pila's.
  EXPECT_EQ(screen + result.out, "> 5\r\n> \r\n");
  EXPECT_EQ(result.exitCode, 0);
}

}  // namespace
