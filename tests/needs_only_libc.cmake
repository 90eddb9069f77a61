# Fails unless PROGRAM needs nothing at run time beyond the C library: its only needed shared
# library is libc, and it imports no symbol of the C++ runtime (libstdc++, libc++, libgcc_s).
#   cmake -DPROGRAM=path -DREADELF=readelf -DNM=nm -P needs_only_libc.cmake
execute_process(COMMAND ${READELF} --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
if(NOT needed STREQUAL "Shared library: [libc.so.6]")
  message(FATAL_ERROR "${PROGRAM} needs more than the C library: ${needed}")
endif()

execute_process(COMMAND ${NM} --dynamic --undefined-only ${PROGRAM} OUTPUT_VARIABLE imports
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^ \n]*@(GLIBCXX|CXXABI|GCC|LIBCXX)[^ \n]*" runtime "${imports}")
if(runtime)
  message(FATAL_ERROR "${PROGRAM} imports from the C++ runtime: ${runtime}")
endif()
message(STATUS "${PROGRAM} needs the C library alone")
