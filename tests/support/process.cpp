#include "process.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The binary the tests run: another build of pila (with another C++ library, or for another
// machine, say) may stand in for this build's.
const char* binaryUnderTest() {
  const char* binary = std::getenv("PILA_TEST_BINARY");
  return binary != nullptr ? binary : PILA_BINARY;
}

// Returns the bytes of the ELF header at `path` that say what machine it is for: its class, its
// byte order and e_machine. Empty if it cannot be read.
std::string machineOf(const char* path) {
  char header[20] = {};
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const bool read = ::read(fd, header, sizeof header) == sizeof header;
  close(fd);
  if (!read) return {};
  return {header[4], header[5], header[18], header[19]};
}

// Returns true when the ELF file at `path`, built for this machine, asks for no program
// interpreter: it is statically linked.
bool isStatic(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ElfW(Ehdr) header{};
  bool interpreter = false;
  if (pread(fd, &header, sizeof header, 0) == sizeof header) {
    for (unsigned i = 0; i < header.e_phnum && !interpreter; ++i) {
      ElfW(Phdr) segment{};
      const auto at = static_cast<off_t>(header.e_phoff + i * header.e_phentsize);
      interpreter =
          pread(fd, &segment, sizeof segment, at) == sizeof segment && segment.p_type == PT_INTERP;
    }
  }
  close(fd);
  return !interpreter;
}

// Execs pila as `options` ask (only the arguments, the fault, SIGPIPE, the heap budget and the
// program in pila's place count here). With a `launcher`, the launcher runs pila; with `peakFd`
// >= 0, pila reports its peak resident set on that descriptor as it ends.
[[noreturn]] void execPila(const ProcessOptions& options = {}, const char* launcher = nullptr,
                           int peakFd = -1) {
  // The test process ignores SIGPIPE, and an ignored signal survives exec: pila must see the
  // default action, as a user's shell gives it, unless the test asks otherwise.
  signal(SIGPIPE, options.sigpipeIgnored ? SIG_IGN : SIG_DFL);
  // A test run started in the background of a shell script ignores SIGINT, and so would pila.
  signal(SIGINT, SIG_DFL);
  setenv("MALLOC_PERTURB_", "165", 1);
  std::string preload;
  const auto preloadShim = [&preload](const char* shim) {
    if (!preload.empty()) preload += ':';
    preload += shim;
  };
  if (options.fault != nullptr) {
    preloadShim(PILA_FAULT_SHIM);
    setenv("PILA_FAULT", options.fault, 1);
  }
  if (peakFd >= 0) {
    preloadShim(PILA_PEAK_SHIM);
    setenv("PILA_PEAK_FD", std::to_string(peakFd).c_str(), 1);
  }
  if (options.heapBudget != 0 || options.misplacedMappings) {
    preloadShim(PILA_HEAP_SHIM);
    setenv("PILA_HEAP_BUDGET", std::to_string(options.heapBudget).c_str(), 1);
    if (options.misplacedMappings) setenv("PILA_HEAP_MISPLACE", "1", 1);
  }
  if (!preload.empty()) setenv("LD_PRELOAD", preload.c_str(), 1);
  std::vector<std::string> words;
  if (options.program != nullptr) {
    words.emplace_back(options.program);
  } else {
    if (const char* wrapper = std::getenv("PILA_TEST_WRAPPER")) {
      std::istringstream split(wrapper);
      for (std::string word; split >> word;) words.push_back(word);
    }
    if (launcher != nullptr) words.emplace_back(launcher);
    words.emplace_back(binaryUnderTest());
  }
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void makePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
}

void ignoreSigpipe() { signal(SIGPIPE, SIG_IGN); }

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void recordStatus(ProcessResult& result, int status) {
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Waits for `pid` until `deadline`, then kills it.
void reap(pid_t pid, Clock::time_point deadline, ProcessResult& result) {
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (Clock::now() >= deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    usleep(1000);
  }
  recordStatus(result, status);
  result.peakRssKiB = usage.ru_maxrss;
}

}  // namespace

ProcessResult runPila(std::string_view input, const ProcessOptions& options) {
  ignoreSigpipe();
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2];
  if (options.stdinFd < 0) makePipe(inPipe);
  if (options.stdoutFd < 0) makePipe(outPipe);
  makePipe(errPipe);
  int peakPipe[2] = {-1, -1};
  if (options.measurePeak) makePipe(peakPipe);

  const pid_t pid = fork();
  if (pid == 0) {
    int peakFd = -1;
    if (options.measurePeak) {
      peakFd = dup(peakPipe[1]);  // without O_CLOEXEC, so that it survives exec
      if (peakFd < 0) _exit(127);
    }
    dup2(options.stdinFd >= 0 ? options.stdinFd : inPipe[0], STDIN_FILENO);
    if (options.stdoutClosed) {
      close(STDOUT_FILENO);
    } else {
      dup2(options.stdoutFd >= 0 ? options.stdoutFd : outPipe[1], STDOUT_FILENO);
    }
    dup2(errPipe[1], STDERR_FILENO);
    if (options.addressSpaceLimit != 0) {
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.fileSizeLimit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execPila(options, nullptr, peakFd);
  }
  closeFd(inPipe[0]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  closeFd(peakPipe[1]);

  ProcessResult result;
  const Clock::time_point deadline = Clock::now() + options.timeout;
  std::size_t written = 0;
  std::size_t repeats = input.empty() ? 0 : options.inputRepeats;
  int toChild = inPipe[1];
  if (toChild >= 0 && repeats == 0) closeFd(toChild);
  if (toChild >= 0) fcntl(toChild, F_SETFL, O_NONBLOCK);
  int fromChild = outPipe[0];
  int errFromChild = errPipe[0];

  while ((toChild >= 0 || fromChild >= 0 || errFromChild >= 0) && Clock::now() < deadline) {
    std::vector<pollfd> fds;
    if (toChild >= 0) fds.push_back({toChild, POLLOUT, 0});
    if (fromChild >= 0) fds.push_back({fromChild, POLLIN, 0});
    if (errFromChild >= 0) fds.push_back({errFromChild, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == toChild) {
        const ssize_t n = write(toChild, input.data() + written, input.size() - written);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
          closeFd(toChild);  // the child is gone or stopped reading
          continue;
        }
        if (n > 0) {
          written += static_cast<std::size_t>(n);
          result.inputTaken += static_cast<std::size_t>(n);
        }
        if (written == input.size()) {
          written = 0;
          if (--repeats == 0) {
            // The tail is a few lines; the child may have ended already, which is its business.
            fcntl(toChild, F_SETFL, 0);
            writeAll(toChild, options.inputTail);
            closeFd(toChild);
          }
        }
      } else {
        char chunk[65536];
        const ssize_t n = read(p.fd, chunk, sizeof chunk);
        if (n > 0) {
          (p.fd == fromChild ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeFd(p.fd == fromChild ? fromChild : errFromChild);
        }
      }
    }
  }
  closeFd(toChild);
  closeFd(fromChild);
  closeFd(errFromChild);
  reap(pid, deadline, result);
  if (options.measurePeak) {
    char digits[32] = {};
    const ssize_t n = read(peakPipe[0], digits, sizeof digits - 1);
    result.peakRssKiB = n > 0 ? std::atol(digits) : 0;
    closeFd(peakPipe[0]);
  }
  return result;
}

bool underWrapper() { return std::getenv("PILA_TEST_WRAPPER") != nullptr; }

bool binaryIsForeign() {
  static const bool foreign = machineOf(binaryUnderTest()) != machineOf("/proc/self/exe");
  return foreign;
}

std::size_t binaryPointerSize() {
  // What machineOf gives starts with the ELF class: 1 for 32-bit, 2 for 64-bit.
  static const std::string machine = machineOf(binaryUnderTest());
  if (machine.empty()) return sizeof(void*);
  return machine[0] == 1 ? 4 : 8;
}

const char* whyNoShims() {
  if (binaryIsForeign()) return "the shims are built for this machine, not for pila's";
  static const bool linkedStatically = isStatic(binaryUnderTest());
  if (linkedStatically) return "a statically linked pila loads no preloaded library";
  return nullptr;
}

bool showsAssertion(std::string_view err, std::string_view expression) {
  const std::string glibc = "Assertion `" + std::string(expression);
  const std::string musl = "Assertion failed: " + std::string(expression);
  return err.find(expression.empty() ? glibc : glibc + "' failed") != std::string_view::npos ||
         err.find(expression.empty() ? musl : musl + " (") != std::string_view::npos;
}

Child spawnPila() {
  ignoreSigpipe();
  int inPipe[2];
  int outPipe[2];
  int errPipe[2];
  makePipe(inPipe);
  makePipe(outPipe);
  makePipe(errPipe);
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(inPipe[0], STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    execPila();
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  child.in = inPipe[1];
  child.out = outPipe[0];
  child.err = errPipe[0];
  return child;
}

Child spawnPilaOnTerminal(int stdinFd, const char* launcher, bool nonBlocking) {
  ignoreSigpipe();
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
  const char* slaveName = ptsname(master);
  if (slaveName == nullptr) std::abort();
  const winsize size{24, 80, 0, 0};  // as a real terminal has one
  ioctl(master, TIOCSWINSZ, &size);
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    setsid();  // the terminal becomes this session's controlling terminal when opened
    const int slave = open(slaveName, O_RDWR);
    if (slave < 0) _exit(126);
    if (nonBlocking && fcntl(slave, F_SETFL, O_NONBLOCK) != 0) _exit(126);
    dup2(stdinFd >= 0 ? stdinFd : slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    execPila({}, launcher);
  }
  child.in = master;
  child.out = master;
  return child;
}

bool readUntil(int fd, std::string& text, std::string_view suffix,
               std::chrono::milliseconds timeout) {
  while (!std::string_view(text).ends_with(suffix)) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ProcessResult waitFor(Child& child, std::chrono::seconds timeout) {
  ProcessResult result;
  const Clock::time_point deadline = Clock::now() + timeout;
  if (child.in != child.out) closeFd(child.in);
  // Collect what is left of the output before the child is reaped.
  for (int* fd : {&child.out, &child.err}) {
    while (*fd >= 0 && Clock::now() < deadline) {
      pollfd p{*fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(*fd, chunk, sizeof chunk);
      if (n <= 0) break;  // a terminal's master reads EIO once the child has closed its side
      (fd == &child.out ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
    }
  }
  reap(child.pid, deadline, result);
  closeFd(child.out);
  closeFd(child.err);
  child.in = -1;
  return result;
}
