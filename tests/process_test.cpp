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

TEST(Streams, AFullOutputDeviceIsAnErrorWithStatus1) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ProcessOptions options;
  options.stdoutFd = full;
  const ProcessResult result = runPila("1\n2\n+\ne\np\nx\n", options);
  close(full);
  EXPECT_EQ(result.err, "pila: write error: No space left on device\n");
  EXPECT_EQ(result.exitCode, 1);
}

TEST(Streams, AFullOutputDeviceStopsTheRunEarly) {
  // Far more output than one buffer: pila must stop at the first failed write, not read on.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ProcessOptions options;
  options.stdoutFd = full;
  options.inputRepeats = 100000;
  const ProcessResult result = runPila("q\nq\nq\nq\nq\nq\nq\nq\nq\nq\n", options);
  close(full);
  EXPECT_EQ(result.err, "pila: write error: No space left on device\n");
  EXPECT_EQ(result.exitCode, 1);
}

TEST(Streams, AClosedOutputIsAnErrorWithStatus1) {
  const int devNull = open("/dev/null", O_RDONLY);  // open, but not for writing
  ASSERT_GE(devNull, 0);
  ProcessOptions options;
  options.stdoutFd = devNull;
  const ProcessResult result = runPila("x\n", options);
  close(devNull);
  EXPECT_EQ(result.err, "pila: write error: Bad file descriptor\n");
  EXPECT_EQ(result.exitCode, 1);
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
