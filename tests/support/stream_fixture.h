// What the tests of the reader and the writer share: objects that start out as garbage, a pipe
// that holds given bytes, and a signal that interrupts a blocking call.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace pila {

// Returns a T filled with garbage, as memory fresh from the heap may be, so that a field that
// open* forgets to set is seen.
template <typename T>
std::unique_ptr<T> garbage() {
  std::unique_ptr<T> p(new T);
  std::memset(static_cast<void*>(p.get()), 0xa5, sizeof(T));
  return p;
}

// A pipe whose read end holds `bytes` and whose write end is closed.
struct FilledPipe {
  int readEnd = -1;
  explicit FilledPipe(std::string_view bytes) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    close(fds[1]);
    readEnd = fds[0];
  }
  ~FilledPipe() { close(readEnd); }
};

// While alive, SIGUSR1 interrupts the blocking calls of the thread that made it: with no
// SA_RESTART, a read or write that has moved nothing fails with EINTR, and one that has moved
// some bytes returns that short count.
struct Interrupter {
  struct sigaction old {};
  const pthread_t target = pthread_self();
  Interrupter() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &old);
  }
  ~Interrupter() { sigaction(SIGUSR1, &old, nullptr); }
  void interrupt() const { pthread_kill(target, SIGUSR1); }
};

}  // namespace pila
