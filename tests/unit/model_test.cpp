// The model's own rules for what the session table cannot show: a read that fails at the end.
// Everything else about it is checked against the session table (e2e/session_test.cpp).
#include "model.h"

#include <gtest/gtest.h>

namespace {

TEST(Model, AReadFailureDropsTheUnfinishedLine) {
  struct Case {
    const char* input;
    const char* out;
    ModelEnd end;
  };
  const Case cases[] = {
      {"5\n1", "> > ", ModelEnd::ReadFailure},
      {"5\n1\n", "> > > ", ModelEnd::ReadFailure},
      {"x", "> ", ModelEnd::ReadFailure},
      {"p\nx\n1", "> >Stack is empty! Nothing to print!\n> ", ModelEnd::Exit},
      {"", "> ", ModelEnd::ReadFailure},
  };
  for (const Case& c : cases) {
    const ModelRun run = runModel(c.input, true);
    EXPECT_EQ(run.out, c.out) << c.input;
    EXPECT_EQ(run.end, c.end) << c.input;
  }
  EXPECT_EQ(runModel("5\n1").out, "> > > ");
  EXPECT_EQ(runModel("5\n1").end, ModelEnd::EndOfInput);
}

}  // namespace
