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
#include <thread>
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
enum class Way { File, Pipe, Terminal };

const char* nameOf(Way way) {
  return way == Way::File ? "a regular file" : way == Way::Pipe ? "a pipe" : "a terminal";
}

// The one byte that a terminal, as typedAtATerminal sets it, does not hand on as it is: it stands
// for every special character of its line editing, which nothing then types.
constexpr char kTerminalSpecial = '\xff';

// Runs pila on a terminal, types `input`, which ends the run by an x, and returns what the
// terminal showed, with its status. The terminal is set to hand pila every byte as it is typed but
// kTerminalSpecial: no echo, no signals, no flow control, no CR turned into a newline, no erasing;
// and to show pila's bytes as they are, without turning a newline into CR LF. It still hands pila
// a line a read. The input is typed while the screen is read, so that neither waits on the other.
ProcessResult typedAtATerminal(const std::string& input) {
  Child child = spawnPilaOnTerminal();
  std::string screen;
  if (!readUntil(child.out, screen, "> ", milliseconds(5000))) {
    ADD_FAILURE() << "no first prompt";
    return waitFor(child, seconds(10));
  }
  termios modes{};
  tcgetattr(child.in, &modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | PARMRK);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG | IEXTEN);
  modes.c_lflag |= ICANON;
  for (const int special : {VEOF, VEOL, VEOL2, VERASE, VKILL}) {
    modes.c_cc[special] = kTerminalSpecial;
  }
  tcsetattr(child.in, TCSANOW, &modes);
  // Once pila has ended, writing to the terminal fails, so the typing ends too.
  std::thread typist([&] { writeAll(child.in, input); });
  ProcessResult result = waitFor(child, seconds(20));
  typist.join();
  result.out = screen + result.out;
  return result;
}

// Runs pila on `input`, fed the way `way` says.
ProcessResult runFed(const std::string& input, Way way) {
  if (way == Way::Pipe) return runPila(input);
  if (way == Way::Terminal) return typedAtATerminal(input);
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
// standard error, and ends with status 0; else what differs. At a terminal the run must end by x.
std::string differenceWhenFed(const std::string& input, Way way) {
  const ProcessResult result = runFed(input, way);
  const ModelRun expected = runModel(input);
  if (way == Way::Terminal && expected.end != ModelEnd::Exit) return "a terminal's run ends by x";
  std::string what = firstDifference(result.out, expected.out);
  if (what.empty() && (result.timedOut || result.exitCode != 0 || !result.err.empty())) {
    what = "status " + std::to_string(result.exitCode) + ", standard error " +
           asLiteral(result.err) + (result.timedOut ? ", timed out" : "");
  }
  if (what.empty()) return "";
  return std::string("from ") + nameOf(way) + ", " + asLiteral(input, 120) + ": " + what;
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
      // Just less than one read, and just more.
      std::string(pila::kReadBufferSize - 2, ' ') + "\n5\np\n",
      std::string(pila::kReadBufferSize, ' ') + "\n5\np\n",
      // A line of 103 bytes across the last two reads of a file, its newline the last byte.
      std::string(pila::kReadBufferSize - 51, ' ') + "\n" + std::string(100, '0') + "123\n"};
  for (const std::string& input : inputs) {
    for (const Way way : {Way::File, Way::Pipe}) EXPECT_EQ(differenceWhenFed(input, way), "");
  }
  EXPECT_EQ(differenceWhenFed(kSession + "\nx\n", Way::Terminal), "");
}

TEST(Feeding, EveryByteWhereALineIsCutActsAsTheModelSaysWhereverItComesFrom) {
  // The lines go into as few sessions as can hold them: each line that ends the run, by the model,
  // ends its session; the others are each followed by a push, so that a line taken for one that
  // ends the run shows, and a listing and an x end the session. The terminal's sessions leave out
  // the lines that hold the one byte it does not hand on. Under a wrapper such as valgrind, which
  // takes a second or more a run, from a file alone.
  std::vector<Way> ways = {Way::File};
  if (!underWrapper()) ways.insert(ways.end(), {Way::Pipe, Way::Terminal});
  for (const Way way : ways) {
    std::vector<std::string> sessions(1);
    for (const std::string& line : linesWithEveryByteAtTheCut()) {
      if (way == Way::Terminal && line.find(kTerminalSpecial) != std::string::npos) continue;
      sessions.back() += line + "\n";
      if (runModel(line + "\n").end == ModelEnd::Exit) {
        sessions.emplace_back();
      } else {
        sessions.back() += "1\n";
      }
    }
    sessions.back() += "p\nx\n";
    for (const std::string& session : sessions) ASSERT_EQ(differenceWhenFed(session, way), "");
  }
}

}  // namespace
