# Run by cpack for `cmake --build BUILD --target package_source`: writes pila-VERSION.tar.gz, the
# release archive, into the build folder.
#
# It holds pila's files under pila-VERSION/, with MANIFEST beside them: their names and SHA-256
# sums, in sha256sum's format (`sha256sum -c MANIFEST` checks an unpacked archive). Which files:
# - in a git clone, exactly those git tracks, and only while none of them differs from the last
#   commit: a change not committed would be released under a version it is no part of;
# - where there is no git, as in an unpacked archive, exactly those its MANIFEST lists, and only
#   while each is there as listed; whatever else lies in the tree (build-clang/, say, or a
#   packager's notes) is not pila's.
# The same files give the same bytes wherever the tree lies: sorted names, no owner, gzip -n, and
# every time SOURCE_DATE_EPOCH, or else the last commit's time, or else (no git) the newest file's
# time. In an unpacked archive that is the time the archive was made, so the archive made there is
# the same bytes as the one it was unpacked from.
set(source ${CPACK_PILA_SOURCE_DIR})
set(name pila-${CPACK_PILA_VERSION})
set(archive ${CPACK_PILA_BINARY_DIR}/${name}.tar.gz)
set(work ${CPACK_TOPLEVEL_DIRECTORY})

find_program(GIT git)
find_program(TAR NAMES gtar tar REQUIRED)
find_program(GZIP gzip REQUIRED)

# A clone is a tree whose top git names as the source tree itself: an unpacked archive that lies
# inside some other clone is not one.
set(tracked FALSE)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${source} rev-parse --show-toplevel
    OUTPUT_VARIABLE top ERROR_VARIABLE why OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${source}" here)
    if(top STREQUAL here)
      set(tracked TRUE)
    endif()
  elseif(EXISTS ${source}/.git)
    message(FATAL_ERROR "${source} is a git clone, but git cannot read it:\n${why}")
  endif()
endif()

if(tracked)
  execute_process(COMMAND ${GIT} -C ${source} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "git status failed in ${source}")
  endif()
  if(NOT changed STREQUAL "")
    message(FATAL_ERROR "These tracked files differ from the last commit; commit the changes, or "
      "undo them, before making the release archive:\n${changed}")
  endif()
  execute_process(COMMAND ${GIT} -C ${source} ls-files
    OUTPUT_VARIABLE listing OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "git ls-files failed in ${source}")
  endif()
  string(REPLACE "\n" ";" files "${listing}")
  if("MANIFEST" IN_LIST files)
    message(FATAL_ERROR "MANIFEST is tracked, but the release archive writes a MANIFEST of its own")
  endif()
elseif(EXISTS ${source}/MANIFEST)
  file(STRINGS ${source}/MANIFEST lines)
  set(files "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9a-f]+  (.+)$")
      message(FATAL_ERROR "${source}/MANIFEST: not a line of sha256sum's: ${line}")
    endif()
    list(APPEND files "${CMAKE_MATCH_1}")
  endforeach()
else()
  message(FATAL_ERROR "${source} is neither a git clone nor an unpacked release archive (it has no "
    "MANIFEST), so which of its files are pila's cannot be told: make the archive in a clone.")
endif()
list(SORT files)

# The manifest of these files as they are now; outside git, it must be the one they came with.
set(manifest "")
set(missing "")
foreach(file IN LISTS files)
  if(NOT EXISTS ${source}/${file} OR IS_DIRECTORY ${source}/${file})
    list(APPEND missing ${file})
    continue()
  endif()
  file(SHA256 ${source}/${file} sum)
  string(APPEND manifest "${sum}  ${file}\n")
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "These files of pila's are missing from ${source}:\n  ${missing}")
endif()
if(NOT tracked)
  file(READ ${source}/MANIFEST released)
  if(NOT manifest STREQUAL released)
    string(REPLACE "\n" ";" now "${manifest}")
    string(REPLACE "\n" ";" then "${released}")
    set(changed "")
    foreach(line IN LISTS now)
      if(NOT line IN_LIST then AND line MATCHES "^[0-9a-f]+  (.+)$")
        list(APPEND changed ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(JOIN changed "\n  " changed)
    message(FATAL_ERROR "These files differ from the archive that ${source} was unpacked from (its "
      "MANIFEST gives their sums); undo the changes, or make the archive in a clone:\n  ${changed}")
  endif()
endif()
file(WRITE ${work}/MANIFEST "${manifest}")
list(JOIN files "\n" listing)
file(WRITE ${work}/files "${listing}\n")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
elseif(tracked)
  execute_process(COMMAND ${GIT} -C ${source} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch)
  set(epoch 0)
  foreach(file IN LISTS files)
    file(TIMESTAMP ${source}/${file} time "%s" UTC)
    if(time GREATER epoch)
      set(epoch ${time})
    endif()
  endforeach()
endif()

execute_process(
  COMMAND ${TAR} --create --format=gnu --sort=name --mtime=@${epoch} --owner=0 --group=0
          --numeric-owner --mode=u+rw,go=rX,go-w --transform=s,^,${name}/, --directory=${source}
          --verbatim-files-from --files-from=${work}/files --directory=${work} MANIFEST
  COMMAND ${GZIP} -9n
  OUTPUT_FILE ${archive}
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${archive})
  message(FATAL_ERROR "making ${archive} failed: ${results}")
endif()
message(STATUS "Release archive: ${archive}")
