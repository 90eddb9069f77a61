// The real binary on a pseudo-terminal: lines typed, Ctrl-D and Ctrl-C, a read error shown on the
// screen, and rlwrap's line editing and history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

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
