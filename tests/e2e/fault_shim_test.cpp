// The fault shim (support/fault_shim.cpp) itself, which the tests of failing streams trust to fail
// pila's calls as PILA_FAULT names: a probe (fault_probe.cpp), run in pila's place with the shim
// preloaded as pila gets it, reports what each of its calls returned. Several faults leave pila's
// output as it would be without them (a read or write that would block, a wait or a close that is
// interrupted): a shim that stopped making those would pass every other test.
#include <gtest/gtest.h>

#include <string>

#include "process.h"

namespace {

// What the probe reports when nothing fails its calls: its input, 16 bytes, in one read and then
// its end; four writes of 10 bytes; three polls of an input at its end; a close, which closes.
struct Case {
  const char* fault;  // as PILA_FAULT names it, or nullptr to run the probe without the shim
  std::string reads = "read 16\nread 0\n";
  std::string writes = "write 10\nwrite 10\nwrite 10\nwrite 10\n";
  std::string polls = "poll 1\npoll 1\npoll 1\n";
  std::string close = "close 0\nfcntl EBADF\n";
  std::string out = "0123456789012345678901234567890123456789";  // what the writes delivered
};

// Every other call would block, starting with the first; the others take at most 7 bytes.
const std::string kReadsThatWouldBlock =
    "read EAGAIN\nread 7\nread EAGAIN\nread 7\nread EAGAIN\nread 2\nread EAGAIN\nread 0\n";
const std::string kWritesThatWouldBlock = "write EAGAIN\nwrite 7\nwrite EAGAIN\nwrite 7\n";
const std::string kSevensWritten = "01234560123456";

TEST(FaultShim, FailsEachCallAsItsSettingSays) {
  // Only where the shim can be preloaded into the pila under test do the other tests use it.
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  // Every fault the shim makes, and every list of them that a test names.
  const Case cases[] = {
      {.fault = nullptr},
      {.fault = "read-eio", .reads = "read 16\nread EIO\n"},
      {.fault = "write-zero", .writes = "write 0\nwrite 0\nwrite 0\nwrite 0\n", .out = ""},
      {.fault = "eagain-then-zero",
       .writes = "write EAGAIN\nwrite 0\nwrite 0\nwrite 0\n",
       .out = ""},
      {.fault = "close-eio", .close = "close EIO\nfcntl EBADF\n"},
      {.fault = "close-eintr", .close = "close EINTR\nfcntl EBADF\n"},
      {.fault = "eagain",
       .reads = kReadsThatWouldBlock,
       .writes = kWritesThatWouldBlock,
       .out = kSevensWritten},
      {.fault = "read-eagain", .reads = kReadsThatWouldBlock},
      {.fault = "write-eagain", .writes = kWritesThatWouldBlock, .out = kSevensWritten},
      {.fault = "poll-eintr", .polls = "poll EINTR\npoll 1\npoll EINTR\n"},
      {.fault = "poll-enomem", .polls = "poll ENOMEM\npoll ENOMEM\npoll ENOMEM\n"},
      {.fault = "read-eagain,poll-enomem",
       .reads = kReadsThatWouldBlock,
       .polls = "poll ENOMEM\npoll ENOMEM\npoll ENOMEM\n"},
      {.fault = "write-eagain,poll-enomem",
       .writes = kWritesThatWouldBlock,
       .polls = "poll ENOMEM\npoll ENOMEM\npoll ENOMEM\n",
       .out = kSevensWritten},
      {.fault = "eagain-then-zero,poll-eintr",
       .writes = "write EAGAIN\nwrite 0\nwrite 0\nwrite 0\n",
       .polls = "poll EINTR\npoll 1\npoll EINTR\n",
       .out = ""},
      {.fault = "read-eagain,read-eio",
       .reads = "read EAGAIN\nread 7\nread EAGAIN\nread 7\nread EAGAIN\nread 2\nread EAGAIN\nread "
                "EIO\n"},
      {.fault = "read-eio,write-eagain",
       .reads = "read 16\nread EIO\n",
       .writes = kWritesThatWouldBlock,
       .out = kSevensWritten},
      {.fault = "write-eagain,close-eio",
       .writes = kWritesThatWouldBlock,
       .close = "close EIO\nfcntl EBADF\n",
       .out = kSevensWritten},
      {.fault = "eagain,poll-eintr",
       .reads = kReadsThatWouldBlock,
       .writes = kWritesThatWouldBlock,
       .polls = "poll EINTR\npoll 1\npoll EINTR\n",
       .out = kSevensWritten},
  };
  for (const Case& c : cases) {
    const char* name = c.fault != nullptr ? c.fault : "no shim";
    ProcessOptions options;
    options.program = PILA_FAULT_PROBE;
    options.fault = c.fault;
    options.timeout = std::chrono::seconds(10);
    const ProcessResult result = runPila("abcdefghijklmnop", options);
    EXPECT_FALSE(result.timedOut) << name;
    EXPECT_EQ(result.exitCode, 0) << name;
    // The probe's report begins with its first read; a coverage build's profile runtime may
    // speak before it, in a program with no counters of its own.
    const std::size_t first = result.err.starts_with("read ") ? 0 : result.err.find("\nread ") + 1;
    EXPECT_EQ(result.err.substr(first), c.reads + c.writes + c.polls + c.close) << name;
    EXPECT_EQ(result.out, c.out) << name;
  }
}

}  // namespace
