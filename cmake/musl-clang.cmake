# Builds pila against musl on a glibc system, with Debian's musl-dev and clang: libc++'s headers
# (Debian's libc++-dev) instead of libstdc++'s, which are glibc's, and a static link, since no
# musl loader is installed. pila calls nothing of the C++ library at run time, so only libc.a is
# linked.
#   cmake -S . -B build-musl --toolchain cmake/musl-clang.cmake -DPILA_BUILD_TESTS=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(PILA_MUSL_ROOT /usr/lib/x86_64-linux-musl CACHE PATH "musl's start files and libc.a")
set(PILA_MUSL_INCLUDE /usr/include/x86_64-linux-musl CACHE PATH "musl's headers")
set(PILA_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++'s headers")
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -nostdlibinc -isystem ${PILA_LIBCXX_INCLUDE} -isystem ${PILA_MUSL_INCLUDE}")
# The compile flags reach the link too, where clang would warn that they are unused.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wno-unused-command-line-argument")
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -nostdlib ${PILA_MUSL_ROOT}/crt1.o ${PILA_MUSL_ROOT}/crti.o <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -L${PILA_MUSL_ROOT} -lc ${PILA_MUSL_ROOT}/crtn.o")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE NEVER)
