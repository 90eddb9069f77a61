// The real binary running out of memory, under address-space limits and heaps too small (the heap
// shim, support/heap_shim.cpp), and the memory it holds, as the peak shim (support/peak_shim.cpp)
// and /proc report it: it must follow the stack's depth, not its pushes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "first_difference.h"
#include "model.h"
#include "process.h"
#include "stack_blocks.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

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
  EXPECT_EQ(firstDifference(result.out, runModel(input).out), "");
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

}  // namespace
