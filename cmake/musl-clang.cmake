# Builds pila against musl on a glibc system, with Debian's musl-dev and clang: libc++'s headers
# (Debian's libc++-dev) instead of libstdc++'s, which are glibc's, and a static link, since no
# musl loader is installed. pila calls nothing of the C++ library at run time, so only libc.a is
# linked. The program is a static position-independent executable (static-pie), so that its
# addresses are randomised as a dynamic pila's are, wherever musl has the start file for it,
# rcrt1.o (musl-dev has); else a plain static one.
#   cmake -S . -B build-musl --toolchain cmake/musl-clang.cmake -DPILA_BUILD_TESTS=OFF
#
# Everything is found for the machine that builds, through the compiler: musl's files under
# Debian's multiarch name for it with -musl for -gnu (/usr/lib/x86_64-linux-musl), and libc++'s
# headers where clang itself would take them from with -stdlib=libc++. PILA_MUSL_ROOT,
# PILA_MUSL_INCLUDE and PILA_LIBCXX_INCLUDE name them where that guess is wrong.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_HOST_SYSTEM_PROCESSOR})
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER clang++)
endif()
# The checks CMake compiles while it configures read this file again, in projects of their own:
# the places found or given here go with them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PILA_MUSL_ROOT PILA_MUSL_INCLUDE
     PILA_LIBCXX_INCLUDE)

if(NOT PILA_MUSL_ROOT OR NOT PILA_MUSL_INCLUDE)
  # Debian's clang 14 prints the multiarch name itself; newer ones do not, and dpkg-architecture
  # (dpkg-dev) tells it instead.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch
    OUTPUT_VARIABLE pila_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT pila_multiarch MATCHES "-linux-gnu")
    execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH
      OUTPUT_VARIABLE pila_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT pila_multiarch MATCHES "-linux-gnu")
    message(FATAL_ERROR "Cannot tell this machine's multiarch name (neither `${CMAKE_CXX_COMPILER} "
      "-print-multiarch` nor dpkg-architecture tells it): name musl's folders with "
      "-DPILA_MUSL_ROOT=/usr/lib/...-linux-musl -DPILA_MUSL_INCLUDE=/usr/include/...-linux-musl")
  endif()
  string(REPLACE "-linux-gnu" "-linux-musl" pila_musl_triple "${pila_multiarch}")
endif()
set(PILA_MUSL_ROOT /usr/lib/${pila_musl_triple} CACHE PATH "musl's start files and libc.a")
set(PILA_MUSL_INCLUDE /usr/include/${pila_musl_triple} CACHE PATH "musl's headers")
if(NOT EXISTS ${PILA_MUSL_ROOT}/libc.a OR NOT EXISTS ${PILA_MUSL_INCLUDE}/stdio.h)
  message(FATAL_ERROR "No musl in ${PILA_MUSL_ROOT} and ${PILA_MUSL_INCLUDE}: install musl-dev, "
    "or name its folders with -DPILA_MUSL_ROOT=... -DPILA_MUSL_INCLUDE=...")
endif()

if(NOT PILA_LIBCXX_INCLUDE)
  # The folders clang searches for <...>, one a line between these two lines of its -v output;
  # libc++'s are those ending in c++/v1 (newer ones add a folder of their own for the target).
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -stdlib=libc++ -x c++ -E -v -o /dev/null /dev/null
    ERROR_VARIABLE pila_search OUTPUT_QUIET)
  string(REGEX MATCH "search starts here:\n(.*)\nEnd of search list" pila_search "${pila_search}")
  string(REGEX MATCHALL "[^\n ]*/c\\+\\+/v1(\n|$)" pila_found "${CMAKE_MATCH_1}")
  set(pila_libcxx "")
  set(pila_vector FALSE)
  foreach(folder IN LISTS pila_found)
    string(STRIP "${folder}" folder)
    file(REAL_PATH ${folder} folder)
    list(APPEND pila_libcxx ${folder})
    if(EXISTS ${folder}/vector)
      set(pila_vector TRUE)
    endif()
  endforeach()
  if(NOT pila_vector)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no libc++ headers: install libc++-dev, or name "
      "their folders with -DPILA_LIBCXX_INCLUDE=.../include/c++/v1")
  endif()
endif()
set(PILA_LIBCXX_INCLUDE "${pila_libcxx}" CACHE STRING "libc++'s header folders, a list")

list(TRANSFORM PILA_LIBCXX_INCLUDE PREPEND "-isystem " OUTPUT_VARIABLE pila_libcxx_flags)
list(JOIN pila_libcxx_flags " " pila_libcxx_flags)
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -nostdlibinc ${pila_libcxx_flags} -isystem ${PILA_MUSL_INCLUDE}")
if(EXISTS ${PILA_MUSL_ROOT}/rcrt1.o)
  set(pila_start ${PILA_MUSL_ROOT}/rcrt1.o)
  set(pila_static -static-pie)
else()
  set(pila_start ${PILA_MUSL_ROOT}/crt1.o)
  set(pila_static -static)
endif()
# The compile flags reach the link too, where clang would warn that they are unused; so would
# CMake's -pie beside -static-pie, which already makes the executable position-independent.
set(CMAKE_EXE_LINKER_FLAGS_INIT "${pila_static} -Wno-unused-command-line-argument")
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -nostdlib ${pila_start} ${PILA_MUSL_ROOT}/crti.o <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -L${PILA_MUSL_ROOT} -lc ${PILA_MUSL_ROOT}/crtn.o")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE NEVER)
