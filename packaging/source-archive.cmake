# Run by cpack for `cmake --build BUILD --target package_source`: writes pila-VERSION.tar.gz, the
# release archive, into the build folder. It holds exactly the files git tracks (what git archive
# would hold, with the working tree's contents), under pila-VERSION/; where there is no git, as in
# an unpacked archive, every file of the source tree but the build folder. The same files give
# the same bytes, wherever the tree lies: sorted names, no owner, every time SOURCE_DATE_EPOCH (or
# else the last commit's time, or else 0), and gzip -n.
set(source ${CPACK_PILA_SOURCE_DIR})
set(name pila-${CPACK_PILA_VERSION})
set(archive ${CPACK_PILA_BINARY_DIR}/${name}.tar.gz)

find_program(GIT git)
find_program(TAR NAMES gtar tar REQUIRED)
find_program(GZIP gzip REQUIRED)
set(tracked FALSE)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${source} ls-files
    OUTPUT_FILE ${CPACK_TOPLEVEL_DIRECTORY}/files RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    set(tracked TRUE)
  endif()
endif()
if(NOT tracked)
  file(GLOB_RECURSE files RELATIVE ${source} LIST_DIRECTORIES false ${source}/*)
  file(RELATIVE_PATH binary ${source} ${CPACK_PILA_BINARY_DIR})
  list(FILTER files EXCLUDE REGEX "^(\\.git/|${binary}/)")
  list(JOIN files "\n" listing)
  file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/files "${listing}\n")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
elseif(tracked)
  execute_process(COMMAND ${GIT} -C ${source} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch)
  set(epoch 0)
endif()

execute_process(
  COMMAND ${TAR} --create --format=gnu --sort=name --mtime=@${epoch} --owner=0 --group=0
          --numeric-owner --mode=u+rw,go=rX,go-w --transform=s,^,${name}/, --directory=${source}
          --verbatim-files-from --files-from=${CPACK_TOPLEVEL_DIRECTORY}/files
  COMMAND ${GZIP} -9n
  OUTPUT_FILE ${archive}
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${archive})
  message(FATAL_ERROR "making ${archive} failed: ${results}")
endif()
message(STATUS "Release archive: ${archive}")
