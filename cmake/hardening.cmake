# pila's own hardening: the union of Debian 13's and Fedora's defaults. Whoever builds pila comes
# first: what they pass in CXXFLAGS, CPPFLAGS and LDFLAGS is kept, and each of pila's flags is
# added only where they chose nothing of its kind, so that nothing here lowers a fortification
# level or contradicts a flag they gave. Included before any target is made.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

# CMake takes CXXFLAGS and LDFLAGS from the environment but not CPPFLAGS, where Debian's builds
# put _FORTIFY_SOURCE. Like CXXFLAGS, it is read at the first configure. Those of its flags that
# CMAKE_CXX_FLAGS already holds (debhelper moves them there itself) are not given twice.
set(PILA_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags (CPPFLAGS at the first configure)")
separate_arguments(pila_cppflags UNIX_COMMAND "${PILA_CPPFLAGS}")
foreach(flag IN LISTS pila_cppflags)
  string(FIND " ${CMAKE_CXX_FLAGS} " " ${flag} " at)
  if(at EQUAL -1)
    add_compile_options("${flag}")
  endif()
endforeach()

string(TOUPPER "${CMAKE_BUILD_TYPE}" pila_config)
set(pila_builder_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${pila_config}} ${PILA_CPPFLAGS}")
set(pila_builder_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${pila_config}}")

# Fortification: level 3 where the compiler and the C library have it, else 2; none where the
# builder chose a level, or the compiler fortifies by default (Ubuntu's does, at 3). It needs
# optimisation, and warns without it: Debug builds go without. The probes run quietly, since
# CMake's own line for a probe that does not compile reads as a failure; one line says what was
# decided instead.
message(CHECK_START "Fortification (_FORTIFY_SOURCE) pila adds")
if(pila_builder_flags MATCHES "_FORTIFY_SOURCE")
  message(CHECK_PASS "none: the builder's flags set a level")
else()
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS "-O2")
  check_cxx_source_compiles("
#include <cstring>
#ifndef _FORTIFY_SOURCE
#error the compiler does not fortify by default
#endif
int main() {}" PILA_COMPILER_FORTIFIES)
  set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles("
#include <cstring>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error level 3 is not in force
#endif
int main() {}" PILA_HAVE_FORTIFY_3)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_QUIET)
  if(PILA_COMPILER_FORTIFIES)
    message(CHECK_PASS "none: the compiler fortifies by default")
  else()
    if(PILA_HAVE_FORTIFY_3)
      set(pila_fortify 3)
    else()
      set(pila_fortify 2)
    endif()
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=${pila_fortify}>")
    message(CHECK_PASS "-D_FORTIFY_SOURCE=${pila_fortify} (none in Debug builds)")
  endif()
endif()

if(NOT pila_builder_flags MATCHES "-f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
endif()

# Adds `flag` where the builder gave nothing matching `kind` and the compiler has it.
function(pila_harden flag kind)
  if(pila_builder_flags MATCHES "${kind}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "PILA_HAS${flag}" known)
  check_cxx_compiler_flag("${flag}" ${known})
  if(${known})
    add_compile_options("${flag}")
  endif()
endfunction()

pila_harden(-fstack-clash-protection "stack-clash-protection")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  pila_harden(-fcf-protection "-fcf-protection")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  pila_harden(-mbranch-protection=standard "-mbranch-protection")
endif()

# A position-independent executable, unless the builder links statically or chose otherwise; full
# RELRO and immediate binding.
if(NOT " ${pila_builder_flags} ${pila_builder_link} " MATCHES "-no-pie|-fno-(pie|PIE|pic|PIC)| -static ")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  check_pie_supported()
endif()
# The builder's choice either way (-z relro or -z norelro, -z now or -z lazy, in any of the
# linker's spellings: -Wl,-z,now, -Wl,-znow, -Wl,-z,relro,-z,now) is kept, and not repeated.
if(NOT pila_builder_link MATCHES "-z[, ]*(no)?relro")
  add_link_options(-Wl,-z,relro)
endif()
if(NOT pila_builder_link MATCHES "-z[, ]*(now|lazy)")
  add_link_options(-Wl,-z,now)
endif()
