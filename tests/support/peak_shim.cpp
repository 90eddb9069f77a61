// Preloaded into pila by the memory tests (LD_PRELOAD). When pila ends normally it writes its own
// peak resident set in KiB, the VmHWM line of /proc/self/status, to the descriptor named by
// PILA_PEAK_FD. The resident set the parent sees through wait4 would also count the test process
// that pila was forked from, which is larger than pila itself.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Runs at exit, after pila's own teardown. Reads with no allocation, so as not to add to the
// figure it reports.
[[gnu::destructor]] void reportPeak() {
  const char* target = std::getenv("PILA_PEAK_FD");
  if (target == nullptr) return;
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char status[4096];
  const ssize_t n = read(fd, status, sizeof status - 1);
  close(fd);
  if (n <= 0) return;
  status[n] = '\0';
  const char* line = std::strstr(status, "VmHWM:");
  if (line == nullptr) return;
  line += std::strlen("VmHWM:");
  while (*line == ' ' || *line == '\t') ++line;
  const char* end = line + std::strspn(line, "0123456789");
  const ssize_t ignored = write(std::atoi(target), line, static_cast<std::size_t>(end - line));
  (void)ignored;
}

}  // namespace
