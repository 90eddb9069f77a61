# Installation: the program, its manual page, the changelog and the copyright file, where a
# Debian system looks for them; and `cpack -G DEB`, which builds pila_<version>_<arch>.deb from
# them. Every generated file is the same bytes for the same sources: gzip -n stores neither a
# name nor a time.
include(GNUInstallDirs)

set(PILA_DATE 2026-12-25)  # the date of this release, shown in the manual page
# Who the packages name as their maker: a placeholder of pila's developers, which a packager who
# publishes CPack's packages replaces (doc/packaging.md, "What a packager fills in").
set(PILA_MAINTAINER "The pila developers <maintainers@users.noreply.c-seed-0a796c30.example>")
set(generated ${CMAKE_CURRENT_BINARY_DIR}/packaging)

configure_file(doc/pila.1.in ${CMAKE_CURRENT_BINARY_DIR}/pila.1 @ONLY)
add_custom_command(OUTPUT ${generated}/pila.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/pila.1 ${generated}/pila.1
  COMMAND gzip -9n -f ${generated}/pila.1
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pila.1
  COMMENT "Compressing the manual page"
  VERBATIM)

# A native package's changelog, in Debian's own format, made from CHANGELOG.md.
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${generated}/changelog -DPACKAGE=pila -DMAINTAINER=${PILA_MAINTAINER}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.cmake
  COMMAND gzip -9n -f ${generated}/changelog
  DEPENDS CHANGELOG.md packaging/changelog.cmake
  COMMENT "Writing the Debian changelog"
  VERBATIM)
add_custom_target(pila_documents ALL DEPENDS ${generated}/pila.1.gz ${generated}/changelog.gz)

# The copyright file in Debian's machine-readable form, with the licence's text from LICENSE.
file(STRINGS LICENSE license_lines)
list(FILTER license_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
string(APPEND copyright "Upstream-Name: pila\nUpstream-Contact: ${PILA_MAINTAINER}\n\n")
string(APPEND copyright "Files: *\nCopyright: 2026 The pila developers\nLicense: Expat\n")
set(leading TRUE)
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    if(NOT leading)
      string(APPEND copyright " .\n")
    endif()
  else()
    set(leading FALSE)
    string(APPEND copyright " ${line}\n")
  endif()
endforeach()
file(WRITE ${generated}/copyright "${copyright}")

# The compiler's identification is of no use in an installed program; Debian strips it too.
add_custom_command(TARGET pila POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:pila>
  VERBATIM)

# The program and its manual page go into every package. The Debian documents (the copyright file
# and the Debian changelog) go into the .deb and a plain install; Fedora's (the licence under
# /usr/share/licenses, the changelog as it is written) only into the RPM, which asks for them by
# name (packaging/cpack-options.cmake).
install(TARGETS pila RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${generated}/pila.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${generated}/changelog.gz ${generated}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/pila COMPONENT rpm
        EXCLUDE_FROM_ALL)
install(FILES CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT rpm EXCLUDE_FROM_ALL)

# The RPM's own changelog, in rpmbuild's format, from CHANGELOG.md.
add_custom_command(OUTPUT ${generated}/rpm-changelog
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${generated}/rpm-changelog -DPACKAGE=pila -DMAINTAINER=${PILA_MAINTAINER}
          -DFORMAT=rpm -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.cmake
  DEPENDS CHANGELOG.md packaging/changelog.cmake
  COMMENT "Writing the RPM changelog"
  VERBATIM)
add_custom_target(pila_rpm_changelog ALL DEPENDS ${generated}/rpm-changelog)

set(CPACK_PACKAGE_NAME pila)
set(CPACK_PACKAGE_VENDOR "The pila developers")
set(CPACK_PACKAGE_CONTACT ${PILA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive integer stack calculator")
set(PILA_DESCRIPTION "pila reads one line at a time after its prompt. A number is pushed onto
the stack; the operators + & | ^ s d are pushed as operator entries that wait
there until e evaluates the one on top; p lists the stack and x ends the run.
Every user error is one line and leaves the stack unchanged.")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack-options.cmake)
# One package holding the components that packaging/cpack-options.cmake picks for the generator.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${PILA_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The RPM, as Fedora's guidelines and rpmlint ask: NAME-VERSION-RELEASE.ARCH.rpm, a capitalised
# summary, the licence by its SPDX name, a changelog, and only its own folders. It is built here
# and not by a distribution's build system, so it names who made it, as that system names the
# distribution in every package it builds: Packager and Vendor, the pila developers. CPack always
# writes a Group tag, which Fedora no longer uses: "Unspecified", what rpmbuild itself records
# for a build file that names none, as pila's own RPM build file does.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_SUMMARY "Interactive integer stack calculator")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${PILA_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Unspecified)
set(CPACK_RPM_CHANGELOG_FILE ${generated}/rpm-changelog)
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
set(CPACK_PACKAGE_RELOCATABLE OFF)
# No links under /usr/lib/.build-id, which other packages share. Reproducible: with
# SOURCE_DATE_EPOCH set, the build time and every file's time are that time, and the build host
# is no particular machine.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${PILA_MAINTAINER}
%define _build_id_links none
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RPM_USER_FILELIST
  "%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/pila/LICENSE"
  "%doc /usr/${CMAKE_INSTALL_DOCDIR}/CHANGELOG.md")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1
  /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses)

# The release archive: `cmake --build build --target package_source` runs
# packaging/source-archive.cmake, which writes build/pila-VERSION.tar.gz itself.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/packaging/source-archive.cmake)
set(CPACK_SOURCE_PACKAGE_FILE_NAME pila-${PROJECT_VERSION})
set(CPACK_PILA_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_PILA_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_PILA_VERSION ${PROJECT_VERSION})
# Nothing of the tree is copied first: the script takes the files where they are.
set(CPACK_SOURCE_IGNORE_FILES "/")

set(CPACK_GENERATOR DEB)
include(CPack)
