// Preloaded into pila by the memory tests (LD_PRELOAD) to run out of memory at a chosen point,
// the same on every machine. PILA_HEAP_BUDGET is the most bytes that the heap and pila's own
// mappings may hold at once. A request that would pass it fails, and from then on
// every request fails until memory is given back, as when the address space has run out: what
// the program frees is all it has left to use. With PILA_HEAP_MISPLACE set, every anonymous mapping
// starts a page past a 2 MiB boundary, as other kernels may place one; with no budget too, the
// heap is unlimited.
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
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

bool misplaced() {
  static const bool set = std::getenv("PILA_HEAP_MISPLACE") != nullptr;
  return set;
}

// Returns true when `size` more bytes may be taken; otherwise the heap is exhausted. What is in
// use may pass the budget by the last block's rounding: a block's usable size is counted, and it
// can be larger than its request.
bool mayTake(std::size_t size) {
  if (budget() == 0) return true;
  if (!exhausted && inUse <= budget() && size <= budget() - inUse) return true;
  exhausted = true;
  errno = ENOMEM;
  return false;
}

void* counted(void* block) {
  if (block != nullptr) inUse += malloc_usable_size(block);
  return block;
}

// Gives back what `size` bytes counted; what was never counted cannot take the count below zero.
void uncount(std::size_t size) {
  inUse -= std::min(inUse, size);
  exhausted = false;
}

void uncount(void* block) {
  if (block != nullptr) uncount(malloc_usable_size(block));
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

namespace {

using Mmap = void* (*)(void*, std::size_t, int, int, int, off_t);
using Munmap = int (*)(void*, std::size_t);

Munmap realMunmap() {
  static const auto real = reinterpret_cast<Munmap>(dlsym(RTLD_NEXT, "munmap"));
  return real;
}

// Maps `length` bytes starting one page past a 2 MiB boundary: a larger area is mapped, and what
// lies around the part returned is given back at once.
void* mapMisplaced(Mmap realMmap, std::size_t length, int protection, int flags) {
  constexpr std::uintptr_t kBoundary = std::uintptr_t{2} << 20;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t reserved = length + kBoundary + page;
  void* area = realMmap(nullptr, reserved, protection, flags, -1, 0);
  if (area == MAP_FAILED) return area;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t placed = ((start + kBoundary - 1) & ~(kBoundary - 1)) + page;
  if (placed != start) realMunmap()(area, placed - start);
  realMunmap()(reinterpret_cast<void*>(placed + length), start + reserved - (placed + length));
  return reinterpret_cast<void*>(placed);
}

}  // namespace

// Only pila's own mappings come here, and those of a profile runtime linked into it: the C library
// maps its large heap chunks internally. Mappings of files are counted too, as munmap cannot tell
// them from the others.
extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd,
                      off_t offset) {
  static const auto realMmap = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
  if (!mayTake(length)) return MAP_FAILED;
  const bool anonymous = (flags & MAP_ANONYMOUS) != 0;
  void* area = anonymous && address == nullptr && misplaced()
                   ? mapMisplaced(realMmap, length, protection, flags)
                   : realMmap(address, length, protection, flags, fd, offset);
  if (area != MAP_FAILED) inUse += length;
  return area;
}

extern "C" int munmap(void* address, std::size_t length) {
  const int result = realMunmap()(address, length);
  if (result == 0) uncount(length);
  return result;
}
