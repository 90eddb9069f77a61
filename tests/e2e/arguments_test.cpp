// The real binary given arguments: --help and --version answer on standard output, anything else
// is a usage error on standard error, and none of them reads standard input or starts a session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace {

using std::chrono::seconds;

// A session that, if pila started one, would write prompts and a listing.
constexpr std::string_view kSession = "1\n2\n+\ne\np\nx\n";

// Runs pila with `arguments`, its standard input a file holding kSession. Sets `offset` to where
// the file's offset, shared with pila, stands afterwards: 0 unless pila read from it.
ProcessResult runWithArguments(const std::vector<std::string>& arguments, off_t& offset,
                               ProcessOptions options = {}) {
  const int in = memfd_create("session", MFD_CLOEXEC);
  EXPECT_GE(in, 0);
  EXPECT_EQ(write(in, kSession.data(), kSession.size()), static_cast<ssize_t>(kSession.size()));
  lseek(in, 0, SEEK_SET);
  options.arguments = arguments;
  options.stdinFd = in;
  options.timeout = seconds(10);
  ProcessResult result = runPila("", options);
  offset = lseek(in, 0, SEEK_CUR);
  close(in);
  return result;
}

// The command line as a test's message shows it.
std::string shown(const std::vector<std::string>& arguments) {
  std::string line = "pila";
  for (const std::string& argument : arguments) line += " '" + argument + "'";
  return line;
}

TEST(Arguments, VersionIsTheBuildsOwn) {
  off_t offset = -1;
  const ProcessResult result = runWithArguments({"--version"}, offset);
  EXPECT_EQ(result.out, "pila " PILA_VERSION "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(offset, 0) << "pila read its standard input";
}

TEST(Arguments, HelpSaysWhatPilaIsAndListsEachCommandOnALineOfItsOwn) {
  off_t offset = -1;
  const ProcessResult result = runWithArguments({"--help"}, offset);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(offset, 0) << "pila read its standard input";
  const std::string& help = result.out;
  EXPECT_TRUE(help.starts_with("Usage: pila ")) << help;
  EXPECT_TRUE(help.ends_with("man pila\n")) << help;
  EXPECT_NE(help.find("standard input"), std::string::npos) << help;
  // Read at a terminal: no line wider than 80 columns.
  std::vector<std::string_view> lines;
  for (std::string_view rest = help; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  for (const std::string_view line : lines) EXPECT_LE(line.size(), 80u) << line;
  for (const char command : std::string_view("+&|^sdepx")) {
    const std::string start = std::string("  ") + command + "  ";
    std::size_t found = 0;
    for (const std::string_view line : lines) found += line.starts_with(start) ? 1 : 0;
    EXPECT_EQ(found, 1u) << "the line of the command " << command;
  }
}

TEST(Arguments, AnythingElseIsAUsageErrorThatNamesIt) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string tail = "'; try 'pila --help'\n";
  const std::string longName(100000, 'a');
  const Case cases[] = {
      // A file to read: pila reads standard input alone.
      {{"calc.txt"}, "pila: unrecognized argument 'calc.txt" + tail},
      {{""}, "pila: unrecognized argument '" + tail},
      // The two that other tools read as "no more options" and "standard input".
      {{"--"}, "pila: unrecognized argument '--" + tail},
      {{"-"}, "pila: unrecognized argument '-" + tail},
      // Short forms, abbreviations and values are not taken.
      {{"-h"}, "pila: unrecognized argument '-h" + tail},
      {{"-V"}, "pila: unrecognized argument '-V" + tail},
      {{"--vers"}, "pila: unrecognized argument '--vers" + tail},
      {{"--help=all"}, "pila: unrecognized argument '--help=all" + tail},
      {{"--HELP"}, "pila: unrecognized argument '--HELP" + tail},
      // More than one argument: the first that is not understood is named.
      {{"--help", "--version"}, "pila: extra argument '--version" + tail},
      {{"--version", "calc.txt"}, "pila: extra argument 'calc.txt" + tail},
      {{"calc.txt", "--help"}, "pila: unrecognized argument 'calc.txt" + tail},
      {{"--help", "--help", "--help"}, "pila: extra argument '--help" + tail},
      // Control characters would break the line or drive the terminal; other bytes are kept.
      {{"a\nb\x1b[31m\x7f\t"}, "pila: unrecognized argument 'a\\x0ab\\x1b[31m\\x7f\\x09" + tail},
      {{"caf\xc3\xa9"}, "pila: unrecognized argument 'caf\xc3\xa9" + tail},
      {{" my calc.txt~"}, "pila: unrecognized argument ' my calc.txt~" + tail},
      // Longer than the writer's buffer: named whole all the same.
      {{longName}, "pila: unrecognized argument '" + longName + tail},
  };
  for (const Case& c : cases) {
    off_t offset = -1;
    const ProcessResult result = runWithArguments(c.arguments, offset);
    const std::string what = shown(c.arguments).substr(0, 100);
    EXPECT_EQ(result.err, c.err) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(result.exitCode, 2) << what;
    EXPECT_EQ(offset, 0) << what << ": pila read its standard input";
  }
}

TEST(Arguments, AFailedAnswerIsAWriteErrorWithStatus1) {
  struct Case {
    const char* argument;
    const char* device;  // standard output, or nullptr for a pipe
    int flags;           // the device's, as opened
    const char* fault;   // of the fault shim, or nullptr
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"--version", "/dev/full", O_WRONLY, nullptr, 1,
       "pila: write error: No space left on device\n"},
      {"--help", "/dev/full", O_WRONLY, nullptr, 1, "pila: write error: No space left on device\n"},
      // Open, but not for writing.
      {"--help", "/dev/null", O_RDONLY, nullptr, 1, "pila: write error: Bad file descriptor\n"},
      {"--version", nullptr, 0, "write-zero", 1, "pila: write error: No space left on device\n"},
      // The close that ends the answer fails, or is interrupted, which closes it all the same.
      {"--version", nullptr, 0, "close-eio", 1, "pila: write error: Input/output error\n"},
      {"--version", nullptr, 0, "close-eintr", 0, ""},
      // Left non-blocking: pila waits, and the answer is whole.
      {"--help", nullptr, 0, "write-eagain", 0, ""},
  };
  off_t offset = -1;
  const std::string help = runWithArguments({"--help"}, offset).out;
  const std::string version = runWithArguments({"--version"}, offset).out;
  for (const Case& c : cases) {
    const std::string what = std::string(c.argument) + " " + (c.device ? c.device : c.fault);
    const char* whyNot = whyNoShims();
    if (c.fault != nullptr && whyNot != nullptr) {
      std::printf("skipped %s: %s\n", what.c_str(), whyNot);
      continue;
    }
    ProcessOptions options;
    options.fault = c.fault;
    const int fd = c.device != nullptr ? open(c.device, c.flags | O_CLOEXEC) : -1;
    ASSERT_TRUE(c.device == nullptr || fd >= 0) << what;
    options.stdoutFd = fd;
    const ProcessResult result = runWithArguments({c.argument}, offset, options);
    if (fd >= 0) close(fd);
    EXPECT_EQ(result.err, c.err) << what;
    EXPECT_EQ(result.exitCode, c.status) << what;
    EXPECT_EQ(offset, 0) << what << ": pila read its standard input";
    // Into a pipe, the answer is whole whether closing it failed or not.
    if (c.device == nullptr && std::string_view(c.fault) != "write-zero") {
      EXPECT_EQ(result.out, std::string_view(c.argument) == "--help" ? help : version) << what;
    }
  }
}

}  // namespace
