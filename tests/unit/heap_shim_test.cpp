// The heap shim (support/heap_shim.cpp) itself, which the memory tests trust to run pila out of
// memory where they say: loaded here beside the C library's own allocator and called directly.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

// The shim, loaded with the settings given, which it reads from the environment when first called.
struct Shim {
  void* library = nullptr;
  void* (*malloc)(std::size_t) = nullptr;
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

TEST(HeapShim, MisplacesEveryMappingByAPage) {
  const Shim shim("0", true);
  ASSERT_NE(shim.library, nullptr);
  constexpr std::size_t kLength = 4 << 20;
  void* area =
      shim.mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area) % (2 << 20),
            static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)));
  std::memset(area, 0xa5, kLength);  // every byte of it is there
  EXPECT_EQ(shim.munmap(area, kLength), 0);
}

}  // namespace
