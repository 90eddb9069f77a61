# Read by CPack for each generator, as it starts: the tools the package needs, which install
# components it holds, and for the release archive where CPack's own description of it goes.
include(${CPACK_PILA_SOURCE_DIR}/packaging/check-tools.cmake)
if(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_COMPONENTS_ALL program rpm)
elseif(CPACK_GENERATOR STREQUAL "External")
  # packaging/source-archive.cmake writes the archive into the build folder itself; the JSON file
  # CPack writes beside a package goes to its scratch folder, so that only the archive is left.
  set(CPACK_PACKAGE_DIRECTORY ${CPACK_PILA_BINARY_DIR}/_CPack_Packages/source-archive)
else()
  set(CPACK_COMPONENTS_ALL program debian)
endif()
