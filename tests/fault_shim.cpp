// Preloaded into pila by the tests (LD_PRELOAD) to make its standard streams fail in ways no
// ordinary file does. PILA_FAULT names the fault:
//   read-eio    standard input delivers its bytes, then fails with EIO instead of ending
//   write-zero  every write to standard output takes no bytes and reports no error
//   eagain-then-zero  the first write to standard output fails with EAGAIN; every later one
//               takes no bytes and reports no error, so errno still holds the EAGAIN
//   close-eio   closing standard output fails with EIO, as some file systems' close does
//   eagain      every other read of standard input and write to standard output fails with
//               EAGAIN, as on a descriptor left non-blocking, and the others take at most 7
//               bytes, so that lines and listings are split across calls
// The C library's fortified headers define inline wrappers of read; this file defines read
// itself, in their place.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool faultIs(const char* name) {
  const char* fault = std::getenv("PILA_FAULT");
  return fault != nullptr && std::strcmp(fault, name) == 0;
}

template <typename F>
F next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

// With the eagain fault, true when this call on a standard stream is to fail with EAGAIN (every
// other one), and otherwise cuts `size` short.
bool wouldBlockNow(int& calls, std::size_t& size) {
  if (!faultIs("eagain")) return false;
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
  if (fd == STDIN_FILENO && wouldBlockNow(calls, size)) return -1;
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
  if (fd == STDOUT_FILENO && wouldBlockNow(calls, size)) return -1;
  return realWrite(fd, buffer, size);
}

extern "C" int close(int fd) {
  static const auto realClose = next<int (*)(int)>("close");
  const int result = realClose(fd);
  if (result == 0 && fd == STDOUT_FILENO && faultIs("close-eio")) {
    errno = EIO;
    return -1;
  }
  return result;
}
