// The ways a user feeds pila its lines, each compared with the reference model: a regular file
// (`pila < calc.txt`), which gives each read all it asks for, a pipe, which gives at most what it
// holds, and a terminal, which gives a line a read. Through each, every byte at the places where
// an over-long line is cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cut_lines.h"
#include "first_difference.h"
#include "model.h"
#include "process.h"
#include "reader.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The longest line, as the README gives it.
constexpr std::size_t kLongestLine = 103;

// How pila is fed.
enum class Way { File, Pipe };

const char* nameOf(Way way) { return way == Way::File ? "a regular file" : "a pipe"; }

// Runs pila on `input`, fed the way `way` says.
ProcessResult runFed(const std::string& input, Way way) {
  if (way == Way::Pipe) return runPila(input);
  std::FILE* file = std::tmpfile();
  if (file == nullptr || std::fwrite(input.data(), 1, input.size(), file) != input.size() ||
      std::fflush(file) != 0 || lseek(fileno(file), 0, SEEK_SET) != 0) {
    ADD_FAILURE() << "no input file";
    return {};
  }
  ProcessOptions options;
  options.stdinFd = fileno(file);
  const ProcessResult result = runPila("", options);
  std::fclose(file);
  return result;
}

// Returns "" when pila, fed `input` the way `way` says, writes what the model writes, nothing on
// standard error, and ends with status 0; else what differs.
std::string differenceWhenFed(const std::string& input, Way way) {
  const ProcessResult result = runFed(input, way);
  std::string what = firstDifference(result.out, runModel(input).out);
  if (what.empty() && (result.exitCode != 0 || !result.err.empty())) {
    what =
        "status " + std::to_string(result.exitCode) + ", standard error " + asLiteral(result.err);
  }
  if (what.empty()) return "";
  return std::string("from ") + nameOf(way) + ", " + asLiteral(input, 120) + ": " + what;
}

// Runs pila on a terminal with `input` typed at once, then Ctrl-D, and returns what the terminal
// showed. The terminal neither echoes what is typed nor turns newlines into CR LF, so that it
// shows pila's bytes alone; it still hands pila a line a read.
std::string typedAtATerminal(const std::string& input) {
  Child child = spawnPilaOnTerminal();
  std::string screen;
  if (!readUntil(child.out, screen, "> ", milliseconds(5000))) {
    ADD_FAILURE() << "no first prompt";
    waitFor(child, seconds(10));
    return screen;
  }
  termios modes{};
  tcgetattr(child.in, &modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(child.in, TCSANOW, &modes);
  EXPECT_TRUE(writeAll(child.in, input + "\x04"));
  const ProcessResult result = waitFor(child, seconds(20));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  return screen + result.out;
}

// A session of lines of every kind, with a zero byte, an over-long line and a last line without a
// newline: no x, so that it ends at the end of its input.
const std::string kSession = std::string("12\n30\n+\ne\np\n  7  \n&\ne\np\n2147483648\nq\n\n") +
                             std::string(300, '7') + "\n5\0x\n" + std::string(150, ' ') +
                             "9\ns\ne\nd\ne\np\n|";

// An input larger than pila's read buffer many times over, whose read from a file ends at every
// byte of a group of lines around the longest: a number line of 103 bytes and an over-long line of
// 104. Before each group a line of 7s, over-long, fills the read up to the group; a listing ends
// it. `every` > 1 tries only every such place of a group.
std::string straddlingEveryRead(std::size_t every) {
  const auto group = [](std::size_t k) {
    const std::string number = std::to_string(k);
    return std::string(kLongestLine - number.size(), '0') + number + "\n" +
           std::string(kLongestLine + 1, '7') + "\n";
  };
  const std::size_t groupSize = group(0).size();
  std::string input;
  for (std::size_t k = 0, read = 1; k < groupSize; k += every, ++read) {
    const std::size_t start = read * pila::kReadBufferSize - k;
    input += std::string(start - input.size() - 1, '7') + "\n";
    input += group(k);
  }
  return input + "p\n";
}

TEST(Feeding, EveryWayOfFeedingPilaWritesWhatTheModelWrites) {
  const std::vector<std::string> inputs = {
      kSession, straddlingEveryRead(underWrapper() ? 23 : 1),
      // Less than one read, a little more, and many reads of short lines.
      std::string(pila::kReadBufferSize - 2, ' ') + "\n5\np\n",
      std::string(pila::kReadBufferSize, ' ') + "\n5\np\n"};
  for (const std::string& input : inputs) {
    for (const Way way : {Way::File, Way::Pipe}) EXPECT_EQ(differenceWhenFed(input, way), "");
  }
  // A terminal hands on a last line only with its newline, and ends the prompt's line at the end
  // of input.
  const std::string typed = kSession + "\n";
  EXPECT_EQ(firstDifference(typedAtATerminal(typed), runModel(typed).out + "\n"), "");
}

TEST(Feeding, EveryByteWhereALineIsCutActsAsTheModelSaysFromAFileAndAPipe) {
  // The lines go into as few sessions as can hold them: each line that ends the run, by the model,
  // ends its session; the others are each followed by a push, so that a line taken for one that
  // ends the run shows, and a listing ends the session.
  std::vector<std::string> sessions(1);
  for (const std::string& line : linesWithEveryByteAtTheCut()) {
    sessions.back() += line + "\n";
    if (runModel(line + "\n").end == ModelEnd::Exit) {
      sessions.emplace_back();
    } else {
      sessions.back() += "1\n";
    }
  }
  sessions.back() += "p\n";
  for (const std::string& session : sessions) {
    for (const Way way : {Way::File, Way::Pipe}) {
      ASSERT_EQ(differenceWhenFed(session, way), "");
    }
  }
}

}  // namespace
