#include "descriptor.h"

#include <poll.h>

#include <cerrno>

namespace pila {

bool wouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;  // LCOV_EXCL_BR_LINE: one value on Linux
}

int waitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace pila
