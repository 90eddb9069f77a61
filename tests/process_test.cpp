// Behaviour of the real binary that a transcript cannot show: failing streams, running out of
// memory, a driver that waits for each prompt, and a terminal.
#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "reader.h"
#include "writer.h"
#include "model.h"
#include "stack_blocks.h"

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
    EXPECT_TRUE(written == runModel(input).out.substr(0, kLimit))
        << written.size() << " bytes written";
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

TEST(Memory, RunningOutOfMemoryIsAnAssertionNotACrash) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit allows";
#else
  if (binaryIsForeign()) GTEST_SKIP() << "the limit would bind the emulator that runs pila";
  ProcessOptions options;
  options.addressSpaceLimit = 64 << 20;
  options.inputRepeats = 1 << 20;  // far more pushes than 64 MiB can hold
  std::string pushes;
  for (int i = 0; i < 4096; ++i) pushes += "1\n";
  const ProcessResult result = runPila(pushes, options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGABRT);
  EXPECT_TRUE(showsAssertion(result.err, "temp != nullptr")) << result.err;
#endif
}

TEST(Memory, TheDiagnosticSurvivesAHeapThatStaysExhausted) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  // Once the heap has refused a block, it refuses everything until memory is freed, the
  // assertion's own message included: pila must give its entries back first, at any budget.
  std::string pushes;
  for (int i = 0; i < 4096; ++i) pushes += "1\n";
  for (const std::size_t budget : {300u << 10, 1u << 20, 3u << 20, 5u << 20, 9u << 20}) {
    ProcessOptions options;
    options.heapBudget = budget;
    options.inputRepeats = 1 << 12;  // 16M pushes: far more than the budget holds
    const ProcessResult result = runPila(pushes, options);
    EXPECT_FALSE(result.timedOut) << budget;
    EXPECT_EQ(result.signal, SIGABRT) << budget;
    EXPECT_TRUE(showsAssertion(result.err, "temp != nullptr"))
        << "budget " << budget << ": " << result.err;
  }
#endif
}

TEST(Memory, EveryAddressSpaceLimitEndsInSuccessOrTheAssertion) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit allows";
#else
  if (binaryIsForeign()) GTEST_SKIP() << "the limit would bind the emulator that runs pila";
  // From too small for the loader to map the C library, through failures before the first
  // prompt and during the pushes, to room enough for the whole session.
  // Enough pushes that a static pila (against musl, say), which needs no room for a loader or
  // shared libraries, still runs out within the range.
  std::string session;
  for (int i = 0; i < 400000; ++i) session += "1\n";
  session += "x\n";
  const std::string expected(2 * 400001, ' ');
  int started = 0;
  int succeeded = 0;
  for (std::size_t limit = 3 << 20; limit <= 16 << 20; limit += 64 << 10) {
    ProcessOptions options;
    options.addressSpaceLimit = limit;
    const ProcessResult result = runPila(session, options);
    ASSERT_FALSE(result.timedOut) << limit;
    if (result.exitCode == 127) {
      continue;  // the dynamic loader could not map pila and its libraries
    }
    ++started;
    if (result.exitCode == 0) {
      ++succeeded;
      EXPECT_EQ(result.out.size(), expected.size()) << "limit " << limit;
      EXPECT_EQ(result.err, "") << "limit " << limit;
      continue;
    }
    EXPECT_EQ(result.signal, SIGABRT) << "limit " << limit << ": " << result.err;
    EXPECT_TRUE(showsAssertion(result.err)) << "limit " << limit << ": " << result.err;
    EXPECT_EQ(result.err.find("terminate called"), std::string::npos) << result.err;
  }
  EXPECT_GT(started, succeeded) << "no limit was tight enough to fail";
  EXPECT_GT(succeeded, 0) << "no limit was roomy enough";
#endif
}

TEST(Memory, TheFirstAllocationFailingIsTheAssertion) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit allows";
#else
  if (binaryIsForeign()) GTEST_SKIP() << "the limit would bind the emulator that runs pila";
  // Just below the address space pila needs for a short session, its first block cannot be had,
  // and below that, its streams' buffers, its first allocation. Found by halving, to a page: the
  // least limit under which the session succeeds. Under each limit below it, the run must end in
  // an assertion, down to the first allocation's; below that window, where pila cannot start, the
  // loader or the C library's own start-up fails, and the descent stops.
  const std::string session = "1\n2\n+\ne\np\nx\n";
  const auto run = [&](std::size_t limit) {
    ProcessOptions options;
    options.addressSpaceLimit = limit;
    return runPila(session, options);
  };
  constexpr std::size_t kPage = 4096;
  std::size_t fails = 16 * kPage;
  std::size_t succeeds = 64 << 20;
  ASSERT_EQ(run(succeeds).exitCode, 0);
  while (succeeds - fails > kPage) {
    const std::size_t middle = (fails + succeeds) / 2 / kPage * kPage;
    (run(middle).exitCode == 0 ? succeeds : fails) = middle;
  }
  bool streamsFailed = false;
  for (std::size_t limit = succeeds - kPage; limit >= 16 * kPage; limit -= kPage) {
    const ProcessResult result = run(limit);
    ASSERT_FALSE(result.timedOut) << limit;
    const bool streams = showsAssertion(result.err, "streams != nullptr");
    if (streamsFailed && !streams) break;
    streamsFailed = streams;
    ASSERT_EQ(result.signal, SIGABRT) << "limit " << limit << ": " << result.err;
    ASSERT_TRUE(showsAssertion(result.err)) << "limit " << limit << ": " << result.err;
  }
  EXPECT_TRUE(streamsFailed) << "no limit failed the first allocation";
#endif
}

TEST(Memory, AHeapTooSmallToStartEndsInAnAbort) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  // Heaps too small for the streams' buffers, for the stack's header beside them, or for its
  // first block: the heap stays exhausted, and pila holds no entry it could give back, so the C
  // library may fail to format the assertion's message itself. The run must still end in
  // SIGABRT, never in a crash; from a large enough heap on, the session runs.
  const std::string session = "1\n2\n+\ne\np\nx\n";
  bool succeeded = false;
  for (std::size_t budget = 1 << 10; !succeeded && budget <= 1 << 20; budget += 1 << 10) {
    ProcessOptions options;
    options.heapBudget = budget;
    const ProcessResult result = runPila(session, options);
    ASSERT_FALSE(result.timedOut) << budget;
    succeeded = result.exitCode == 0;
    if (succeeded) {
      EXPECT_EQ(result.out, "> > > > > 3\n> ") << "budget " << budget;
    } else {
      EXPECT_EQ(result.signal, SIGABRT) << "budget " << budget << ": " << result.err;
      // glibc formats the message on the heap, and where it cannot, writes a fixed one instead.
      // (Ends with: a coverage build's profile runtime may complain of the heap first.)
      EXPECT_TRUE(showsAssertion(result.err) || result.err.ends_with("Unexpected error.\n"))
          << "budget " << budget << ": " << result.err;
    }
  }
  EXPECT_TRUE(succeeded) << "no heap of up to 1 MiB was enough";
#endif
}

// Returns why pila's peak memory, as the peak shim measures it, cannot be compared here, or null.
const char* whyNoPeakMemory() {
#ifdef PILA_SANITIZED
  return "the sanitizers' shadow memory makes resident sizes incomparable";
#else
  if (underWrapper()) return "too slow under a wrapper";
  return whyNoShims();
#endif
}

TEST(Memory, WhatIsPoppedIsTakenAgain) {
  if (const char* why = whyNoPeakMemory()) GTEST_SKIP() << why;
  // A million additions, each of two numbers pushed for it: three pushes and two pops a group,
  // a million entries at the end. They take no more memory than a million pushes do, as the
  // nodes popped are taken by the next pushes. (A stack never more than three deep would not
  // show it: it stays in its first block, or moves to and fro across one edge.)
  ProcessOptions options;
  options.measurePeak = true;
  options.inputRepeats = 1000;
  std::string pushes;
  std::string additions;
  for (int i = 0; i < 1000; ++i) {
    pushes += "1\n";
    additions += "1\n1\n+\ne\n";
  }
  const ProcessResult kept = runPila(pushes, options);
  const ProcessResult popped = runPila(additions, options);
  ASSERT_EQ(kept.exitCode, 0);
  ASSERT_EQ(popped.exitCode, 0);
  ASSERT_GT(kept.peakRssKiB, 0) << "no peak reported";
  EXPECT_LE(popped.peakRssKiB, kept.peakRssKiB + 2048)
      << "a million pushes peaked at " << kept.peakRssKiB << " KiB";
}

TEST(Memory, MappedBlocksPlacedOffTheirBoundaryAreTrimmedAndGivenBack) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  // Every mapping starts a page past a 2 MiB boundary, as some kernels place them, and the stack
  // goes to and fro across the first two mapped blocks, so that one is mapped again each time. The
  // part of each mapping before the boundary it is aligned to must be given back, or the address
  // space runs out within the budget.
  const std::vector<std::size_t> starts = blockStarts(sizeof(void*), 10);
  const std::size_t low = starts[8] - 10;
  const std::size_t high = starts[9] + 10;
  std::string input;
  for (std::size_t i = 0; i < high; ++i) input += std::to_string(i) + "\n";
  for (int round = 0; round < 4; ++round) {
    for (std::size_t depth = high; depth > low; --depth) input += "d\ne\n";
    for (std::size_t depth = low; depth < high; ++depth) input += std::to_string(depth) + "\n";
  }
  input += "+\ne\n&\np\n";
  ProcessOptions options;
  options.misplacedMappings = true;
  options.heapBudget = 12 << 20;
  const ProcessResult result = runPila(input, options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.out == runModel(input).out) << "pila and the model differ";
#endif
}

#ifndef PILA_SANITIZED
// Returns the resident memory of process `pid` now, in KiB, from /proc.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
#endif

TEST(Memory, AnEntryTakesAtMostSeventeenBytes) {
  if (const char* why = whyNoPeakMemory()) GTEST_SKIP() << why;
  ProcessOptions options;
  options.measurePeak = true;
  const ProcessResult small = runPila("1\n2\n+\ne\np\nx\n", options);
  ASSERT_GT(small.peakRssKiB, 0) << "no peak reported";
  options.inputRepeats = 64;
  std::string pushes;
  for (int i = 0; i < 65536; ++i) pushes += "1\n";
  const ProcessResult big = runPila(pushes, options);  // 4M entries
  ASSERT_EQ(big.exitCode, 0);
  const double perEntry = static_cast<double>(big.peakRssKiB - small.peakRssKiB) * 1024 / (4 << 20);
  EXPECT_LE(perEntry, 17.0) << big.peakRssKiB << " KiB against " << small.peakRssKiB;
}

TEST(Memory, AStackDeletedBackToEmptyGivesItsMemoryBack) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory makes resident sizes incomparable";
#else
  if (underWrapper()) GTEST_SKIP() << "too slow under a wrapper";
  Child child = spawnPila();
  std::string out;
  ASSERT_TRUE(readUntil(child.out, out, "> ", milliseconds(5000)));
  const long atStart = residentKiB(child.pid);
  // Two million entries, then two million deletes; pila then waits at its prompt.
  constexpr int kEntries = 2000000;
  std::string lines;
  for (int i = 0; i < kEntries; ++i) lines += "7\n";
  for (int i = 0; i < kEntries; ++i) lines += "d\ne\n";
  lines += "p\n";
  std::thread feed([&] { writeAll(child.in, lines); });
  ASSERT_TRUE(readUntil(child.out, out, ">Stack is empty! Nothing to print!\n> ", seconds(60)));
  const long atEnd = residentKiB(child.pid);
  feed.join();
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_GT(atStart, 0);
  EXPECT_LE(atEnd, atStart + 2048) << "KiB resident at the start: " << atStart;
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

TEST(Terminal, TypedLinesGetTheirAnswersAndTheRunEnds) {
  // Each step types its keys, then waits until the screen ends with `until` (the echo of what
  // was typed, and pila's answer); after the last step pila must end by itself, with status 0.
  struct Step {
    const char* keys;
    const char* until;  // nothing to wait for when empty
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* screen;  // everything the terminal showed
  };
  const Case cases[] = {
      {"lines answered, then x",
       {{"6\n", "6\r\n> "}, {"p\n", "p\r\n6\r\n> "}, {"x\n", ""}},
       "> 6\r\n> p\r\n6\r\n> x\r\n"},
      // The newline after the last prompt keeps the shell's prompt off pila's.
      {"Ctrl-D at the start of a line", {{"5\n", "5\r\n> "}, {"\x04", ""}}, "> 5\r\n> \r\n"},
      // Every line at a terminal is a read of its own: the one byte of a bare Enter is a line,
      // not the end of input.
      {"a bare Enter is a blank line",
       {{"\n", "\r\n> "}, {"7\n", "7\r\n> "}, {"p\n", "p\r\n7\r\n> "}, {"x\n", ""}},
       "> \r\n> 7\r\n> p\r\n7\r\n> x\r\n"},
      // Ctrl-D after a part line hands the part over, and a second one is the end of input: the
      // line is handled, and the run ends without waiting for a third.
      {"Ctrl-D twice after a part line", {{"5", "> 5"}, {"\x04\x04", ""}}, "> 5> \r\n"},
  };
  for (const Case& c : cases) {
    Child child = spawnPilaOnTerminal();
    std::string screen;
    // The prompt is there before anything is typed.
    ASSERT_TRUE(readUntil(child.out, screen, "> ", milliseconds(5000))) << c.what;
    ASSERT_EQ(screen, "> ") << c.what;
    for (const Step& step : c.steps) {
      ASSERT_TRUE(writeAll(child.in, step.keys)) << c.what;
      if (*step.until != '\0') {
        ASSERT_TRUE(readUntil(child.out, screen, step.until, milliseconds(5000)))
            << c.what << ": " << screen;
      }
    }
    const ProcessResult result = waitFor(child, seconds(10));
    EXPECT_FALSE(result.timedOut) << c.what;
    EXPECT_EQ(screen + result.out, c.screen) << c.what;
    EXPECT_EQ(result.exitCode, 0) << c.what;
  }
}

// Ctrl-C is the terminal's: it ends pila at once, by SIGINT, as it ends most programs, with no
// newline or message of pila's after it.
TEST(Terminal, CtrlCEndsTheRunAtOnce) {
  Child child = spawnPilaOnTerminal();
  std::string screen;
  ASSERT_TRUE(readUntil(child.out, screen, "> ", milliseconds(5000)));
  ASSERT_TRUE(writeAll(child.in, "5\n"));
  ASSERT_TRUE(readUntil(child.out, screen, "5\r\n> ", milliseconds(5000))) << screen;
  ASSERT_TRUE(writeAll(child.in, "\x03"));
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(screen + result.out, "> 5\r\n> ^C") << "the terminal echoes Ctrl-C as ^C";
}

TEST(Terminal, AReadErrorIsReportedOnALineOfItsOwn) {
  const int dir = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  Child child = spawnPilaOnTerminal(dir);
  close(dir);
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_EQ(result.out, "> \r\npila: read error: Is a directory\r\n");
  EXPECT_EQ(result.exitCode, 1);
}

// A folder of the test's own, `pila-rlwrap-<pid>-XXXXXX` in TMPDIR (or /tmp), removed when the
// test ends however it ends: at the end of its scope, or, if the test process was killed, by the
// next run, which removes every such folder whose process is gone.
struct RlwrapHome {
  std::filesystem::path path;
  RlwrapHome() {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("pila-rlwrap-", 0) != 0) continue;
      const std::string pid = name.substr(12, name.find('-', 12) - 12);
      if (!std::filesystem::exists("/proc/" + pid)) std::filesystem::remove_all(entry, ignored);
    }
    std::string name = (base / ("pila-rlwrap-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (mkdtemp(name.data()) != nullptr) path = name;
  }
  ~RlwrapHome() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

TEST(Terminal, UnderRlwrapTheUpArrowRecallsALine) {
  if (std::system("command -v rlwrap >/dev/null 2>&1") != 0) GTEST_SKIP() << "no rlwrap here";
  if (underWrapper()) GTEST_SKIP() << "rlwrap runs pila itself";
  // rlwrap keeps its history in RLWRAP_HOME: a folder of the test's own.
  const RlwrapHome home;
  ASSERT_FALSE(home.path.empty());
  setenv("RLWRAP_HOME", home.path.c_str(), 1);
  Child child = spawnPilaOnTerminal(-1, "rlwrap");
  unsetenv("RLWRAP_HOME");
  std::string screen;
  ASSERT_TRUE(readUntil(child.out, screen, "> ", milliseconds(5000))) << screen;
  ASSERT_TRUE(writeAll(child.in, "41\r"));
  ASSERT_TRUE(readUntil(child.out, screen, "> ", milliseconds(5000))) << screen;
  ASSERT_TRUE(writeAll(child.in, "\x1b[A\r"));  // Up, then Enter: 41 again
  ASSERT_TRUE(readUntil(child.out, screen, "> ", milliseconds(5000))) << screen;
  // rlwrap redraws the line with escape sequences of its own, so the screen is judged by a sum
  // that only two 41s on the stack can give.
  ASSERT_TRUE(writeAll(child.in, "+\re\rp\r"));
  while (screen.find("82") == std::string::npos) {
    std::string more;
    ASSERT_TRUE(readUntil(child.out, more, "> ", milliseconds(5000))) << screen << more;
    screen += more;
  }
  ASSERT_TRUE(writeAll(child.in, "x\r"));
  const ProcessResult result = waitFor(child, seconds(10));
  EXPECT_EQ(result.exitCode, 0);
  // The history rlwrap keeps, as the README says: in RLWRAP_HOME, as pila_history.
  EXPECT_TRUE(std::filesystem::exists(home.path / "pila_history"));
}

}  // namespace
