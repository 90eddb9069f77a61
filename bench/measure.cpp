// Times commands on input files, interleaved round by round so that a noisy machine slows them
// all alike, and prints a Markdown table of medians, ratios and peak memory.
//
//   measure ROUNDS REFERENCES -- LABEL INPUT PROGRAM [ARGS...] -- LABEL INPUT PROGRAM ...
//
// REFERENCES is a comma-separated list of labels (or "-") to give ratios against. Each command's
// standard input is its INPUT file; its standard output is a pipe that measure reads and
// discards, so writing the output counts. Peak memory is the child's maximum resident set.
//
//   measure drive PILA LINES
//
// drives PILA as a coprocess: it writes each line only after reading the prompt for it, and
// prints the lines per second.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
  std::string label;
  std::string input;
  std::vector<std::string> argv;
  std::vector<double> seconds;
  long peakKiB = 0;
  unsigned long long outputBytes = 0;
};

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

// Runs one command once; returns its wall time in seconds.
double runOnce(Command& c) {
  int out[2];
  if (pipe(out) != 0) die("pipe");
  const int in = open(c.input.c_str(), O_RDONLY);
  if (in < 0) die(c.input.c_str());
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    std::vector<char*> args;
    for (std::string& a : c.argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in);
  close(out[1]);
  static char sink[1 << 16];
  unsigned long long bytes = 0;
  for (ssize_t n; (n = read(out[0], sink, sizeof sink)) != 0;) {
    if (n < 0) die("read");
    bytes += static_cast<unsigned long long>(n);
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) die("wait4");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "measure: %s failed (status %d)\n", c.label.c_str(), status);
    std::exit(1);
  }
  c.peakKiB = std::max(c.peakKiB, usage.ru_maxrss);
  c.outputBytes = bytes;
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "12.3x faster" or "1.92x slower": how `time` compares with `reference`. Two decimals below
// 10x, where short runs differ by a few percent.
std::string ratio(double time, double reference) {
  char text[64];
  const double r = reference >= time ? reference / time : time / reference;
  std::snprintf(text, sizeof text, r < 10 ? "%.2fx %s" : "%.1fx %s", r,
                reference >= time ? "faster" : "slower");
  return text;
}

int timeCommands(int argc, char** argv) {
  const int rounds = std::atoi(argv[1]);
  std::vector<std::string> references;
  for (std::string_view list = argv[2]; !list.empty() && list != "-";) {
    const std::size_t comma = list.find(',');
    references.emplace_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
  }
  std::vector<Command> commands;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
      continue;
    }
    if (commands.empty()) return 2;
    Command& c = commands.back();
    if (c.label.empty()) {
      c.label = argv[i];
    } else if (c.input.empty()) {
      c.input = argv[i];
    } else {
      c.argv.emplace_back(argv[i]);
    }
  }
  for (Command& c : commands) runOnce(c);  // warm-up: file cache, page tables
  for (int r = 0; r < rounds; ++r) {
    for (Command& c : commands) c.seconds.push_back(runOnce(c));
  }

  std::printf("| command | median ms | min ms |");
  for (const std::string& r : references) std::printf(" vs %s |", r.c_str());
  std::printf(" peak RSS KiB | output bytes |\n|---|---:|---:|");
  for (std::size_t i = 0; i < references.size(); ++i) std::printf("---:|");
  std::printf("---:|---:|\n");
  for (const Command& c : commands) {
    const double t = median(c.seconds);
    const double fastest = *std::min_element(c.seconds.begin(), c.seconds.end());
    // Two decimals for runs of a few milliseconds, one for the rest.
    const char* format = t < 0.01 ? "| %s | %.2f | %.2f |" : "| %s | %.1f | %.1f |";
    std::printf(format, c.label.c_str(), t * 1000, fastest * 1000);
    for (const std::string& r : references) {
      const auto ref = std::find_if(commands.begin(), commands.end(),
                                    [&](const Command& o) { return o.label == r; });
      std::printf(" %s |", ref == commands.end() || ref->label == c.label
                               ? ""
                               : ratio(t, median(ref->seconds)).c_str());
    }
    std::printf(" %ld | %llu |\n", c.peakKiB, c.outputBytes);
  }
  return 0;
}

// Reads from `fd` until `text` ends with "> ". Returns false at end of file.
bool readPrompt(int fd, std::string& text) {
  char chunk[4096];
  while (text.size() < 2 || text.compare(text.size() - 2, 2, "> ") != 0) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

int drive(const char* pila, long lines) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) die("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[1]);
    close(out[0]);
    execl(pila, "pila", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const char* cycle[] = {"1\n", "2\n", "+\n", "e\n", "d\n", "e\n"};
  std::string text;
  const Clock::time_point start = Clock::now();
  for (long i = 0; i < lines; ++i) {
    text.clear();
    if (!readPrompt(out[0], text)) die("pila ended early");
    const char* line = cycle[i % 6];
    if (write(in[1], line, std::strlen(line)) < 0) die("write");
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(in[1]);
  char rest[4096];
  while (read(out[0], rest, sizeof rest) > 0) {
  }
  waitpid(pid, nullptr, 0);
  std::printf("| coprocess driver | %ld lines | %.0f ms | %.0f lines/s |\n", lines, seconds * 1000,
              static_cast<double>(lines) / seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "drive") == 0) return drive(argv[2], std::atol(argv[3]));
  if (argc < 4) {
    std::fputs(
        "usage: measure ROUNDS REFERENCES -- LABEL INPUT PROGRAM [ARGS...] ...\n"
        "       measure drive PILA LINES\n",
        stderr);
    return 2;
  }
  return timeCommands(argc, argv);
}
