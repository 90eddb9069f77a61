// End-to-end sessions: the real binary is run on each case's input from sessions.txt, and its
// standard output, standard error and exit status are compared byte for byte with the case's.
// The reference model (model.h) is run on the same input and must write the same bytes, so the
// table and the model check each other.
//
// The file holds cases separated by blank lines:
//
//   case <what it shows>
//   in "<bytes>"            input; several `in` lines are joined, `in 104 * " "` repeats
//   out "<bytes>"           expected standard output, joined the same way
//   err "<bytes>"           expected standard error (default: nothing)
//   status <n>              expected exit status (default: 0)
//
// `in` and `out` lines may interleave, so that each line of output stands next to the line of
// input that made it. Strings take the escapes \n \r \t \0 \\ \" and \xHH. Lines starting
// with # are comments. A case is named by its description, which must be unique.
//
// The table is read when the tests run, not when they are built: this binary is one test to
// CTest, and whatever the table holds then is what runs.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model.h"
#include "process.h"

namespace {

struct Session {
  std::string name;
  std::string problem;  // why the table could not be read, for the one case that reports it
  std::string input;
  std::string out;
  std::string err;
  int status = 0;
};

// Makes a case's description usable as a test name.
std::string testName(const std::string& description) {
  std::string name;
  for (char c : description) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Keeps test listings readable: a case is shown by its description, not its bytes.
void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

// Parses one quoted string with escapes, starting at text[pos] == '"'.
std::string parseQuoted(const std::string& text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '"') throw std::runtime_error("expected a quoted string");
  std::string bytes;
  for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
    if (text[pos] != '\\') {
      bytes += text[pos];
      continue;
    }
    if (++pos == text.size()) break;
    switch (text[pos]) {
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case '0':
        bytes += '\0';
        break;
      case 'x':
        bytes += static_cast<char>(std::stoi(text.substr(pos + 1, 2), nullptr, 16));
        pos += 2;
        break;
      default:
        bytes += text[pos];
        break;  // \\ and \"
    }
  }
  if (pos >= text.size()) throw std::runtime_error("unterminated string");
  if (pos + 1 != text.size()) throw std::runtime_error("text after the closing quote");
  return bytes;
}

// Parses `in "..."` or `in N * "..."`, the part after the keyword.
std::string parseBytes(const std::string& rest) {
  const std::size_t star = rest.find(" * \"");
  if (rest.empty() || rest[0] == '"' || star == std::string::npos) return parseQuoted(rest, 0);
  const std::size_t count = std::stoul(rest.substr(0, star));
  const std::string unit = parseQuoted(rest, star + 3);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += unit;
  return bytes;
}

std::vector<Session> loadSessions() {
  std::ifstream file(PILA_SESSIONS);
  if (!file) {
    Session broken;
    broken.name = "the table can be opened";
    broken.problem = "cannot open " PILA_SESSIONS;
    return {broken};
  }
  std::vector<Session> sessions;
  std::string text;
  for (int lineNumber = 1; std::getline(file, text); ++lineNumber) {
    if (text.empty() || text[0] == '#') continue;
    const std::size_t space = text.find(' ');
    const std::string key = text.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
    try {
      if (key == "case") {
        for (const Session& other : sessions) {
          if (testName(other.name) == testName(rest)) {
            throw std::runtime_error("a second case named '" + rest + "'");
          }
        }
        sessions.push_back({rest, "", "", "", "", 0});
        continue;
      }
      if (sessions.empty()) throw std::runtime_error("no case line yet");
      Session& s = sessions.back();
      if (key == "in") {
        s.input += parseBytes(rest);
      } else if (key == "out") {
        s.out += parseBytes(rest);
      } else if (key == "err") {
        s.err += parseBytes(rest);
      } else if (key == "status") {
        s.status = std::stoi(rest);
      } else {
        throw std::runtime_error("unknown key '" + key + "'");
      }
    } catch (const std::exception& e) {
      Session broken;
      broken.name = "the table is well formed";
      broken.problem = "sessions.txt:" + std::to_string(lineNumber) + ": " + e.what();
      return {broken};
    }
  }
  return sessions;
}

class SessionTest : public testing::TestWithParam<Session> {};

TEST_P(SessionTest, OutputAndStatusAreExact) {
  const Session& s = GetParam();
  ASSERT_EQ(s.problem, "");
  const ProcessResult result = runPila(s.input);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.out, s.out) << "case: " << s.name;
  EXPECT_EQ(result.err, s.err) << "case: " << s.name;
  EXPECT_EQ(result.signal, 0) << "case: " << s.name;
  EXPECT_EQ(result.exitCode, s.status) << "case: " << s.name;
}

TEST_P(SessionTest, TheModelAgrees) {
  const Session& s = GetParam();
  ASSERT_EQ(s.problem, "");
  // The model knows nothing of failing streams; every run it can make ends with status 0.
  if (s.status != 0) GTEST_SKIP() << "ends with status " << s.status;
  EXPECT_EQ(runModel(s.input).out, s.out) << "case: " << s.name;
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionTest, testing::ValuesIn(loadSessions()),
                         [](const testing::TestParamInfo<Session>& info) {
                           return testName(info.param.name);
                         });

}  // namespace
