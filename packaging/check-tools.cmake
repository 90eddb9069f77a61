# Run by CPack before it builds the Debian package: without dpkg-shlibdeps the package would be
# built with no Depends at all, and without file CPack cannot tell which files to look at.
foreach(tool IN ITEMS dpkg-shlibdeps file)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "Packaging needs ${tool}: install the Debian packages dpkg-dev and file.")
  endif()
endforeach()
