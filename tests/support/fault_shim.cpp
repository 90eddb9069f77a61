// Preloaded into pila by the tests (LD_PRELOAD) to make its standard streams fail in ways no
// ordinary file does. PILA_FAULT names the fault, or several, separated by commas:
//   read-eio    standard input delivers its bytes, then fails with EIO instead of ending
//   write-zero  every write to standard output takes no bytes and reports no error
//   eagain-then-zero  the first write to standard output fails with EAGAIN; every later one
//               takes no bytes and reports no error, so errno still holds the EAGAIN
//   close-eio   closing standard output fails with EIO, as some file systems' close does
//   close-eintr closing standard output is interrupted by a signal: Linux has closed the
//               descriptor all the same
//   eagain      every other read of standard input and write to standard output fails with
//               EAGAIN, as on a descriptor left non-blocking, and the others take at most 7
//               bytes, so that lines and listings are split across calls
//   read-eagain, write-eagain   the same for reads alone, or for writes alone
//   poll-eintr  every other poll is interrupted by a signal before it waits
//   poll-enomem every poll fails with ENOMEM
// The C library's fortified headers define inline wrappers of read and poll; this file defines
// the functions themselves, in their place.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// True when PILA_FAULT names the fault `name`.
bool faultIs(const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* at = std::getenv("PILA_FAULT"); at != nullptr;) {
    if (std::strncmp(at, name, length) == 0 && (at[length] == ',' || at[length] == '\0')) {
      return true;
    }
    at = std::strchr(at, ',');
    if (at != nullptr) ++at;
  }
  return false;
}

template <typename F>
F next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

// With the eagain fault, or `fault`, the one for this direction alone, true when this call on a
// standard stream is to fail with EAGAIN (every other one), and otherwise cuts `size` short.
bool wouldBlockNow(const char* fault, int& calls, std::size_t& size) {
  if (!faultIs("eagain") && !faultIs(fault)) return false;
  if (calls++ % 2 == 0) {
    errno = EAGAIN;
    return true;
  }
  if (size > 7) size = 7;
  return false;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto realRead = next<ssize_t (*)(int, void*, size_t)>("read");
  static int calls = 0;
  if (fd == STDIN_FILENO && wouldBlockNow("read-eagain", calls, size)) return -1;
  const ssize_t n = realRead(fd, buffer, size);
  if (n == 0 && fd == STDIN_FILENO && faultIs("read-eio")) {
    errno = EIO;
    return -1;
  }
  return n;
}

// A fortified build of pila calls this in place of read where it knows the buffer's size.
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t size, size_t) {
  return read(fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
  static const auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
  static int calls = 0;
  if (fd == STDOUT_FILENO && faultIs("write-zero")) return 0;
  if (fd == STDOUT_FILENO && faultIs("eagain-then-zero")) {
    if (calls++ > 0) return 0;
    errno = EAGAIN;
    return -1;
  }
  if (fd == STDOUT_FILENO && wouldBlockNow("write-eagain", calls, size)) return -1;
  return realWrite(fd, buffer, size);
}

extern "C" int close(int fd) {
  static const auto realClose = next<int (*)(int)>("close");
  const int result = realClose(fd);
  if (result == 0 && fd == STDOUT_FILENO && faultIs("close-eio")) {
    errno = EIO;
    return -1;
  }
  if (result == 0 && fd == STDOUT_FILENO && faultIs("close-eintr")) {
    errno = EINTR;
    return -1;
  }
  return result;
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  static const auto realPoll = next<int (*)(pollfd*, nfds_t, int)>("poll");
  static int calls = 0;
  if (faultIs("poll-enomem")) {
    errno = ENOMEM;
    return -1;
  }
  if (faultIs("poll-eintr") && calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return realPoll(fds, count, timeout);
}

// A fortified build of pila may call this in place of poll.
extern "C" int __poll_chk(pollfd* fds, nfds_t count, int timeout, size_t) {
  return poll(fds, count, timeout);
}
