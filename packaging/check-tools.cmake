# Run by CPack before it builds a package. Without dpkg-shlibdeps the Debian package would be
# built with no Depends at all, and without file CPack cannot tell which files to look at; the
# RPM needs rpmbuild.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(tools rpmbuild)
  set(packages "the Debian package rpm")
else()
  set(tools dpkg-shlibdeps file)
  set(packages "the Debian packages dpkg-dev and file")
endif()
foreach(tool IN LISTS tools)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "Packaging needs ${tool}: install ${packages}.")
  endif()
endforeach()
