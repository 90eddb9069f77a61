// The real binary on failing streams: outputs that fail at once or after taking part of the output,
// an unreadable input, faults injected into its calls by the fault shim (support/fault_shim.cpp),
// and a reader that goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "first_difference.h"
#include "model.h"
#include "process.h"
#include "writer.h"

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

TEST(Streams, AFailedWriteEndsTheRunWithoutWaitingForInput) {
  // Standard input is a pipe that stays open and idle: pila must not wait on it once a write has
  // failed. The timeout only tells a hang from an answer.
  struct Case {
    const char* what;
    const char* device;  // or nullptr for no standard output at all
    const char* err;
  };
  const Case cases[] = {
      {"a full device", "/dev/full", "pila: write error: No space left on device\n"},
      {"a closed descriptor", nullptr, "pila: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    // A wrapper such as valgrind opens files of its own, which would take the free descriptor 1.
    if (c.device == nullptr && underWrapper()) continue;
    int idle[2];
    ASSERT_EQ(pipe2(idle, O_CLOEXEC), 0);
    ProcessOptions options;
    options.stdinFd = idle[0];
    options.stdoutClosed = c.device == nullptr;
    const int fd = c.device != nullptr ? open(c.device, O_WRONLY | O_CLOEXEC) : -1;
    options.stdoutFd = fd;
    options.timeout = seconds(10);
    const ProcessResult result = runPila("", options);
    if (fd >= 0) close(fd);
    close(idle[0]);
    close(idle[1]);
    EXPECT_FALSE(result.timedOut) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
  }
}

TEST(Streams, FaultsOfTheStreamsAreErrorsWithStatus1) {
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  struct Case {
    const char* fault;
    const char* input;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      // A line cut short by the failure is not acted on: 1 is never pushed, and no prompt
      // follows it.
      {"read-eio", "5\n1", "> > ", "pila: read error: Input/output error\n"},
      {"read-eio", "5\n1\n", "> > > ", "pila: read error: Input/output error\n"},
      {"write-zero", "1\np\nx\n", "", "pila: write error: No space left on device\n"},
      // The write that takes nothing is a failure, though errno still says the one before it
      // would have blocked: no waiting for readiness that changes nothing.
      {"eagain-then-zero", "1\np\nx\n", "", "pila: write error: No space left on device\n"},
      // Everything was written; only closing standard output failed.
      {"close-eio", "3\np\nx\n", "> > 3\n> ", "pila: write error: Input/output error\n"},
      // The wait for a stream that would block fails: for reading after the first prompt went
      // out, for writing with that prompt.
      {"read-eagain,poll-enomem", "1\np\nx\n", "> ", "pila: read error: Cannot allocate memory\n"},
      {"write-eagain,poll-enomem", "1\np\nx\n", "", "pila: write error: Cannot allocate memory\n"},
  };
  for (const Case& c : cases) {
    ProcessOptions options;
    options.fault = c.fault;
    options.timeout = seconds(10);
    const ProcessResult result = runPila(c.input, options);
    EXPECT_FALSE(result.timedOut) << c.fault;
    EXPECT_EQ(result.out, c.out) << c.fault << " on " << c.input;
    EXPECT_EQ(result.err, c.err) << c.fault << " on " << c.input;
    EXPECT_EQ(result.exitCode, 1) << c.fault << " on " << c.input;
  }
}

TEST(Streams, InterruptedCallsAreNoFailures) {
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  // A wait for a stream that would block is interrupted before each one succeeds; a close that is
  // interrupted has closed the descriptor all the same, as Linux's does.
  const std::string session = "12\n30\n+\ne\np\n" + std::string(300, '7') + "\nq\np\nx\n";
  for (const char* fault : {"eagain,poll-eintr", "close-eintr"}) {
    ProcessOptions options;
    options.fault = fault;
    options.timeout = seconds(10);
    const ProcessResult result = runPila(session, options);
    EXPECT_FALSE(result.timedOut) << fault;
    EXPECT_EQ(result.out, runModel(session).out) << fault;
    EXPECT_EQ(result.err, "") << fault;
    EXPECT_EQ(result.exitCode, 0) << fault;
  }
}

TEST(Streams, FaultsOneAfterAnotherEndAsTheReadmeSays) {
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  // Each fault follows another: an interrupted wait, then a write that takes nothing (errno then
  // still says the wait was interrupted, which must not make the write be tried again); would-block
  // reads, then a read error; would-block writes, then a failing close, a read error, or a file
  // that may not grow. Each ends at once, with status 1, and nothing that was accepted is lost:
  // every line read whole is acted on, and every byte written before the failure is there.
  std::string input = "12\n30\n+\ne\np\n" + std::string(300, '7') + "\nq\n";
  for (int i = 0; i < 3000; ++i) input += std::to_string(i * 7919 % 1000003) + "\n";
  input += "p\n";
  const std::string whole = runModel(input).out;
  const std::string untilTheReadFails = runModel(input, true).out;
  constexpr std::size_t kLimit = 16 << 10;
  struct Case {
    const char* fault;
    std::size_t fileSizeLimit;  // 0 for none
    std::string out;
    const char* err;
  };
  const Case cases[] = {
      {"eagain-then-zero,poll-eintr", 0, "", "pila: write error: No space left on device\n"},
      {"read-eagain,read-eio", 0, untilTheReadFails, "pila: read error: Input/output error\n"},
      {"read-eio,write-eagain", 0, untilTheReadFails, "pila: read error: Input/output error\n"},
      {"write-eagain,close-eio", 0, whole, "pila: write error: Input/output error\n"},
      {"write-eagain", kLimit, whole.substr(0, kLimit), "pila: write error: File too large\n"},
  };
  for (const Case& c : cases) {
    if (c.fileSizeLimit != 0 && binaryIsForeign()) continue;  // the limit would bind the emulator
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProcessOptions options;
    options.fault = c.fault;
    options.stdoutFd = fileno(file);
    options.fileSizeLimit = c.fileSizeLimit;
    options.timeout = seconds(10);
    const ProcessResult result = runPila(input, options);
    std::string written(whole.size() + 1, '\0');
    written.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, pread(fileno(file), written.data(), written.size(), 0))));
    std::fclose(file);
    EXPECT_FALSE(result.timedOut) << c.fault;
    EXPECT_EQ(firstDifference(written, c.out), "") << c.fault;
    EXPECT_EQ(result.err, c.err) << c.fault;
    EXPECT_EQ(result.exitCode, 1) << c.fault;
  }
}

TEST(Streams, AWriteThatFailsAfterOutputWasTakenIsAnError) {
  if (binaryIsForeign()) GTEST_SKIP() << "the limit would bind the emulator that runs pila";
  // Output goes to a file that may grow to 16 KiB, as under `(trap '' XFSZ; ulimit -f 16)`: the
  // first full buffer is written in part, and the rest of it fails. After the first prompt, which
  // goes out alone before the first read, the buffer fills in a line's message, after q lines; in
  // the prompts of pushes, after q lines; or in the prompt of an over-long line, once q lines and
  // pushes have filled it exactly. Each way pila stops there, and reads no further.
  const std::size_t qOutput = std::string_view("> Error: Invalid input!\n> ").size();
  const std::size_t qLines = pila::kWriteBufferSize / qOutput;
  const std::size_t pushes = (pila::kWriteBufferSize - (qLines * qOutput - 2)) / 2;
  const auto repeated = [](std::string_view line, std::size_t times) {
    std::string lines;
    for (std::size_t i = 0; i < times; ++i) lines += line;
    return lines;
  };
  constexpr std::size_t kMore = 500000;
  const std::string inputs[] = {
      repeated("q\n", qLines + kMore) + "x\n",
      repeated("q\n", qLines) + repeated("1\n", kMore) + "p\nx\n",
      repeated("q\n", qLines) + repeated("1\n", pushes) + std::string(200, '7') + "\n" +
          repeated("1\n", kMore) + "p\nx\n",
  };
  constexpr std::size_t kLimit = 16 << 10;
  for (const std::string& input : inputs) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProcessOptions options;
    options.stdoutFd = fileno(file);
    options.fileSizeLimit = kLimit;
    const ProcessResult result = runPila(input, options);
    std::string written(kLimit + 1, '\0');
    written.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, pread(fileno(file), written.data(), written.size(), 0))));
    std::fclose(file);
    EXPECT_EQ(result.err, "pila: write error: File too large\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(firstDifference(written, runModel(input).out.substr(0, kLimit)), "");
    EXPECT_LT(result.inputTaken, input.size() / 2) << "pila read on";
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

}  // namespace
