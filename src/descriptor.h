// What the reader and the writer share about file descriptors: a parent may hand pila one in
// non-blocking mode. The mode belongs to the open file, which pila shares, so pila waits for the
// descriptor rather than change it.
#pragma once

namespace pila {

// Returns true for the errno of a read or write that would have blocked.
bool wouldBlock(int error);

// Waits until `fd` is ready for `events` (poll's). Returns 0, or the errno of a failed poll.
// Readiness includes a hang-up or an error, which the retried read or write then reports.
int waitUntilReady(int fd, short events);

}  // namespace pila
