// Preloaded into pila by the memory tests (LD_PRELOAD) to run out of heap at a chosen point, the
// same on every machine. PILA_HEAP_BUDGET is the most bytes the heap may hold at once. A request
// that would pass it fails, and from then on every request fails until memory is given back, as
// when the address space has run out: what the program frees is all it has left to use.
#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::size_t inUse = 0;
bool exhausted = false;

std::size_t budget() {
  static const char* text = std::getenv("PILA_HEAP_BUDGET");
  static const std::size_t bytes = text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
  return bytes;
}

// Returns true when `size` more bytes may be taken; otherwise the heap is exhausted.
bool mayTake(std::size_t size) {
  if (budget() == 0) return true;
  if (!exhausted && size <= budget() - inUse) return true;
  exhausted = true;
  errno = ENOMEM;
  return false;
}

void* counted(void* block) {
  if (block != nullptr) inUse += malloc_usable_size(block);
  return block;
}

void uncount(void* block) {
  if (block == nullptr) return;
  inUse -= malloc_usable_size(block);
  exhausted = false;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
  return mayTake(size) ? counted(__libc_malloc(size)) : nullptr;
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  return mayTake(count * size) ? counted(__libc_calloc(count, size)) : nullptr;
}

extern "C" void* realloc(void* block, std::size_t size) {
  if (!mayTake(size)) return nullptr;
  uncount(block);
  return counted(__libc_realloc(block, size));
}

extern "C" void free(void* block) {
  uncount(block);
  __libc_free(block);
}
