# Read by CPack as it starts each generator (from packaging/cpack-options.cmake), before anything
# is installed or packed: stops with one message naming a tool that the package needs and that is
# missing. CPack's own checks come later and end in a last line that hides them ("Problem
# compressing the directory"), or do without: with no dpkg-shlibdeps the .deb would have no
# Depends at all, and with no dpkg it would be labelled i386. The RPM needs rpmbuild. The release
# archive needs none of them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(tools dpkg dpkg-shlibdeps file)
  set(packages "the Debian packages dpkg, dpkg-dev and file")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(tools rpmbuild)
  set(packages "the Debian package rpm")
else()
  set(tools "")
endif()
foreach(tool IN LISTS tools)
  find_program(found_${tool} ${tool} NO_CACHE)
  if(NOT found_${tool})
    message(FATAL_ERROR "Packaging needs ${tool}: install ${packages}.")
  endif()
endforeach()
