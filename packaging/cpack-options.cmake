# Read by CPack for each generator: which install components its package holds.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_COMPONENTS_ALL program rpm)
else()
  set(CPACK_COMPONENTS_ALL program debian)
endif()
