// The heap shim (support/heap_shim.cpp) itself, which the memory tests trust to run pila out of
// memory where they say: loaded here beside the C library's own allocator and called directly.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The shim, loaded with the settings given, which it reads from the environment when first called.
struct Shim {
  void* library = nullptr;
  void* (*malloc)(std::size_t) = nullptr;
  void* (*calloc)(std::size_t, std::size_t) = nullptr;
  void* (*realloc)(void*, std::size_t) = nullptr;
  void (*free)(void*) = nullptr;
  void* (*mmap)(void*, std::size_t, int, int, int, off_t) = nullptr;
  int (*munmap)(void*, std::size_t) = nullptr;

  Shim(const char* budget, bool misplace) {
    setenv("PILA_HEAP_BUDGET", budget, 1);
    if (misplace) setenv("PILA_HEAP_MISPLACE", "1", 1);
    library = dlopen(PILA_HEAP_SHIM, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      ADD_FAILURE() << dlerror();
      return;
    }
    find(malloc, "malloc");
    find(calloc, "calloc");
    find(realloc, "realloc");
    find(free, "free");
    find(mmap, "mmap");
    find(munmap, "munmap");
  }
  ~Shim() {
    if (library != nullptr) dlclose(library);
    unsetenv("PILA_HEAP_BUDGET");
    unsetenv("PILA_HEAP_MISPLACE");
  }
  template <typename F>
  void find(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr) ADD_FAILURE() << "no " << name;
  }
};

TEST(HeapShim, RefusesEverythingOnceTheBudgetIsPassed) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the shim stands in for the C library's allocator, which the sanitizers replace";
#else
  constexpr std::size_t kBudget = 1 << 20;
  const Shim shim("1048576", false);
  ASSERT_NE(shim.library, nullptr);
  // A request of the whole budget is taken, though the block that holds it, with the allocator's
  // bookkeeping and rounded up to whole pages, is larger than the budget: nothing more fits.
  void* large = shim.malloc(kBudget);
  ASSERT_NE(large, nullptr);
  ASSERT_GT(malloc_usable_size(large), kBudget);
  EXPECT_EQ(shim.malloc(1), nullptr) << "the heap holds more than its budget";
  shim.free(large);
  // Given back, the room is there again, up to the budget and no further; a refusal holds until
  // something is freed.
  void* small = shim.malloc(1000);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(shim.malloc(kBudget), nullptr);
  EXPECT_EQ(shim.malloc(1), nullptr) << "the heap stays exhausted";
  shim.free(small);
  void* again = shim.malloc(kBudget / 2);
  EXPECT_NE(again, nullptr);
  shim.free(again);
#endif
}

#ifndef PILA_SANITIZED
// One way of taking memory from the shim, and of giving it back, for the tests of its budget,
// which the sanitizers' builds skip.
struct Way {
  const char* name;
  void* (*take)(const Shim&, std::size_t);  // null when refused
  void (*give)(const Shim&, void*, std::size_t);
};

void* mapAnonymous(const Shim& shim, std::size_t length) {
  void* area =
      shim.mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return area != MAP_FAILED ? area : nullptr;
}

void freeBlock(const Shim& shim, void* block, std::size_t) { shim.free(block); }
#endif

TEST(HeapShim, EveryWayOfTakingMemoryStopsAtTheBudgetsEdge) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the shim stands in for the C library's allocator, which the sanitizers replace";
#else
  // pila takes memory with malloc and mmap, the C library with calloc and realloc too: each, with
  // nothing held, may take the whole budget and not a byte more, and once one has been refused,
  // the heap is exhausted for all of them.
  constexpr std::size_t kBudget = 1 << 20;
  const Way ways[] = {
      {"malloc", [](const Shim& s, std::size_t n) { return s.malloc(n); }, freeBlock},
      {"calloc", [](const Shim& s, std::size_t n) { return s.calloc(1, n); }, freeBlock},
      {"realloc", [](const Shim& s, std::size_t n) { return s.realloc(nullptr, n); }, freeBlock},
      {"mmap", mapAnonymous,
       [](const Shim& s, void* area, std::size_t n) { EXPECT_EQ(s.munmap(area, n), 0); }},
  };
  for (const Way& way : ways) {
    // A shim of its own for each, loaded afresh: none of the others' refusals holds here.
    const Shim shim("1048576", false);
    ASSERT_NE(shim.library, nullptr);
    void* whole = way.take(shim, kBudget);
    ASSERT_NE(whole, nullptr) << way.name << " of the whole budget was refused";
    way.give(shim, whole, kBudget);
    errno = 0;
    void* more = way.take(shim, kBudget + 1);
    EXPECT_EQ(more, nullptr) << way.name << " of a byte more than the budget was taken";
    EXPECT_EQ(errno, ENOMEM) << way.name;
    if (more != nullptr) way.give(shim, more, kBudget + 1);
    void* byte = shim.malloc(1);
    EXPECT_EQ(byte, nullptr) << "after " << way.name << " was refused, the heap was not exhausted";
    if (byte != nullptr) shim.free(byte);
  }
#endif
}

TEST(HeapShim, MappingsShareTheBudgetAndEachPartUnmappedIsRoomAgain) {
#ifdef PILA_SANITIZED
  GTEST_SKIP() << "the shim stands in for the C library's allocator, which the sanitizers replace";
#else
  // pila maps its large blocks and trims each mapping in parts, head and tail: what a mapping
  // holds counts against the heap's budget too, and each part given back is room again, no more.
  constexpr std::size_t kBudget = 1 << 20;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const Shim shim("1048576", false);
  ASSERT_NE(shim.library, nullptr);
  auto* whole = static_cast<char*>(mapAnonymous(shim, kBudget));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(shim.malloc(1), nullptr) << "the heap took more than the mapping left";
  ASSERT_EQ(shim.munmap(whole, page), 0);
  void* part = mapAnonymous(shim, page);
  ASSERT_NE(part, nullptr) << "the page given back is not room again";
  EXPECT_EQ(mapAnonymous(shim, page), nullptr) << "a mapping took more than was given back";
  EXPECT_EQ(shim.munmap(part, page), 0);
  ASSERT_EQ(shim.munmap(whole + page, kBudget - page), 0);
  void* block = shim.malloc(kBudget / 2);
  EXPECT_NE(block, nullptr) << "what was unmapped is not room on the heap";
  shim.free(block);
#endif
}

TEST(HeapShim, MisplacesEveryMappingByAPage) {
  const Shim shim("0", true);
  ASSERT_NE(shim.library, nullptr);
  constexpr std::size_t kLength = 4 << 20;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  void* area =
      shim.mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  // The larger area the shim mapped to place it so is given back around it, as the kernel would
  // have placed it there alone: the pages just before and just after it are not mapped.
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const auto isMapped = [page](std::uintptr_t at) {
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(at), page, &resident) == 0 || errno != ENOMEM;
  };
  const bool before = isMapped(start - page);
  const bool after = isMapped(start + kLength);
  EXPECT_EQ(start % (2 << 20), page);
  EXPECT_FALSE(before) << "the page before the mapping is still mapped";
  EXPECT_FALSE(after) << "the page after the mapping is still mapped";
  std::memset(area, 0xa5, kLength);  // every byte of it is there
  EXPECT_EQ(shim.munmap(area, kLength), 0);
}

}  // namespace
