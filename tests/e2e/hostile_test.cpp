// Hostile input against the real binary: whatever arrives, pila writes exactly what the reference
// model writes, and the run ends with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "first_difference.h"
#include "model.h"
#include "process.h"

namespace {

// Returns `size` bytes drawn from `alphabet`, the same for the same seed.
std::string randomBytes(std::size_t size, std::string_view alphabet, unsigned seed) {
  std::mt19937 generate(seed);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = alphabet[pick(generate)];
  return bytes;
}

void expectSoundRun(const std::string& input) {
  const ProcessResult result = runPila(input);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  const ModelRun expected = runModel(input);
  EXPECT_EQ(firstDifference(result.out, expected.out), "");
}

TEST(Hostile, HundredMegabytesOfRandomBytes) {
  if (underWrapper()) GTEST_SKIP() << "too slow under a wrapper";
  // Every byte but x, so that the run reaches the end of its input.
  std::string every;
  for (int c = 0; c < 256; ++c) {
    if (c != 'x') every += static_cast<char>(c);
  }
  expectSoundRun(randomBytes(100 << 20, every, 1));
}

TEST(Hostile, RandomLinesOfTheCalculatorsOwnCharacters) {
  // Short lines of digits, spaces and commands keep the stack busy: evaluations that succeed and
  // fail, wrapping sums, swaps and deletes of operator entries. No p, whose listings would grow
  // with the stack, and no x.
  // A string_view literal, whose size counts the zero byte and what follows it.
  using namespace std::string_view_literals;
  const std::size_t size = underWrapper() ? 200 << 10 : 10 << 20;
  expectSoundRun(randomBytes(size, "0123456789999  \n\n\n\n\n\n+&|^sdeee\0\r\t"sv, 2));
}

TEST(Hostile, LinesOfZeroBytesAreBlank) {
  std::string input;
  for (std::size_t length : {1, 2, 50, 102, 103, 104, 5000})
    input += std::string(length, '\0') + "\n";
  const ProcessResult result = runPila(input + "p\nx\n");
  EXPECT_EQ(result.out, "> > > > > > > > >Stack is empty! Nothing to print!\n> ");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(Hostile, AGigabyteLineIsOneMessageInFlatMemory) {
  if (underWrapper()) GTEST_SKIP() << "too slow under a wrapper";
  if (const char* why = whyNoShims()) GTEST_SKIP() << why;
  ProcessOptions options;
  options.measurePeak = true;
  const ProcessResult small = runPila("3\n4\n+\ne\np\n5\n&\ne\np\nx\n", options);
  ASSERT_EQ(small.exitCode, 0);

  const std::string megabyte(1 << 20, '7');
  options.inputRepeats = 1024;
  options.inputTail = "\n1\np\nx\n";
  const ProcessResult result = runPila(megabyte, options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.out, "> > Error: Invalid input!\n> > 1\n> ");
  EXPECT_EQ(result.exitCode, 0);
#ifndef PILA_SANITIZED
  // The sanitizers' shadow memory and quarantine make resident sizes incomparable.
  ASSERT_GT(small.peakRssKiB, 0) << "no peak reported";
  EXPECT_LE(result.peakRssKiB, small.peakRssKiB + 1024)
      << "a ten-line session peaked at " << small.peakRssKiB << " KiB";
#endif
}

TEST(Hostile, AListingLongerThanTheOutputBuffer) {
  std::string input;
  for (std::uint32_t i = 0; i < 50000; ++i)
    input += std::to_string(i * 2654435761u % 2147483648u) + "\n";
  input += "+\n&\np\nx\n";
  expectSoundRun(input);
}

TEST(Hostile, TenMillionPushesThenEndOfInput) {
  if (underWrapper()) GTEST_SKIP() << "too slow under a wrapper";
  // The sanitizer build checks that every node is freed; every build, that ending with this
  // many entries neither recurses nor fails.
  ProcessOptions options;
  std::string pushes;
  for (int i = 0; i < 1000; ++i) pushes += "1\n";
  options.inputRepeats = 10000;
  const ProcessResult result = runPila(pushes, options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.size(), 2u * (10000000 + 1));
  EXPECT_EQ(result.out.find_first_not_of("> "), std::string::npos);
}

}  // namespace
