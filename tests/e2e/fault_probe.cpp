// Run in pila's place by the fault shim's own test (fault_shim_test.cpp), with the shim preloaded
// as pila gets it: makes each kind of call the shim can fail on the standard streams, and reports
// on standard error, a line a call, what it returned: "read 7", "write EAGAIN", "close 0". The
// shim leaves standard error alone.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Reports `result` of `call`: a count, or the name of the errno of a failure.
void report(const char* call, long result, int error) {
  if (result >= 0) {
    std::fprintf(stderr, "%s %ld\n", call, result);
    return;
  }
  const char* name = error == EAGAIN   ? "EAGAIN"
                     : error == EINTR  ? "EINTR"
                     : error == EIO    ? "EIO"
                     : error == ENOMEM ? "ENOMEM"
                     : error == EBADF  ? "EBADF"
                                       : nullptr;
  if (name != nullptr) {
    std::fprintf(stderr, "%s %s\n", call, name);
  } else {
    std::fprintf(stderr, "%s errno %d\n", call, error);
  }
}

}  // namespace

int main() {
  // Standard input to its end, or to a failure other than EAGAIN; a bounded number of reads, so
  // that a shim that failed every read could not keep the probe going.
  char buffer[64];
  for (int i = 0; i < 16; ++i) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    const int error = errno;
    report("read", n, error);
    if (n == 0 || (n < 0 && error != EAGAIN)) break;
  }
  for (int i = 0; i < 4; ++i) {
    const ssize_t n = write(STDOUT_FILENO, "0123456789", 10);
    report("write", n, errno);
  }
  // Standard input is at its end by now: ready at once.
  for (int i = 0; i < 3; ++i) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const int n = poll(&ready, 1, 0);
    report("poll", n, errno);
  }
  const int closed = close(STDOUT_FILENO);
  report("close", closed, errno);
  // Whether standard output is still open: Linux closes it even when close reports a failure.
  const int flags = fcntl(STDOUT_FILENO, F_GETFD);
  report("fcntl", flags, errno);
  return 0;
}
