// The transcript check must reject what pila must never write, or the hostile-input tests and
// the fuzzer would pass whatever happened.
#include "transcript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinesHandled, StopsAtTheLineThatEndsTheRun) {
  bool endsByX = false;
  EXPECT_EQ(linesHandled("1\n2\n", endsByX), 2u);
  EXPECT_FALSE(endsByX);
  EXPECT_EQ(linesHandled("1\n  xyz\n2\n", endsByX), 2u);
  EXPECT_TRUE(endsByX);
  EXPECT_EQ(linesHandled("last", endsByX), 1u);
  EXPECT_EQ(linesHandled(std::string("\0x\nx", 4), endsByX), 2u);  // the first line is blank
  EXPECT_TRUE(endsByX);
  EXPECT_EQ(linesHandled(std::string(150, ' ') + "x\n1\n", endsByX), 1u);
  EXPECT_TRUE(endsByX);
}

TEST(CheckTranscript, AcceptsWhatPilaWrites) {
  EXPECT_EQ(checkTranscript("3\n4\n+\np\nx\n", "> > > > +\n4\n3\n> "), "");
  EXPECT_EQ(checkTranscript("q\n", "> > Error: Invalid input!\n> "), "");
  EXPECT_EQ(checkTranscript("p\n", "> >Stack is empty! Nothing to print!\n> "), "");
  EXPECT_EQ(checkTranscript("xyz\n", "> > Error: Invalid input!\n"), "");
  EXPECT_EQ(checkTranscript("", "> "), "");
}

TEST(CheckTranscript, RejectsWhatPilaMustNotWrite) {
  const std::pair<const char*, const char*> cases[] = {
      {"1\n", "> "},                             // a prompt missing
      {"1\n", "> > > "},                         // one too many
      {"q\n", "> > Error: invalid input!\n> "},  // a message that is not pila's
      {"p\n", "> 007\n> "},                      // a number with leading zeros
      {"p\n", "> 2147483648\n> "},               // a number entry out of range
      {"p\n", "> ab\n> "},                       // two bytes for an operator entry
      {"1\n", "> > 1"},                          // output after the last prompt
      {"x\n", "> Error: Invalid input!\n"},      // a message before the first prompt
  };
  for (const auto& [input, output] : cases) {
    EXPECT_NE(checkTranscript(input, output), "") << output;
  }
}

}  // namespace
