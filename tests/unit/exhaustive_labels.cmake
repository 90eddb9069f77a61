# Run by CTest after the unit tests are discovered (pila_unit_tests lists them): the exhaustive
# tests get the label exhaustive besides unit. A list cannot be handed to gtest_discover_tests'
# PROPERTIES whole: its elements would come out as properties of their own.
foreach(test IN LISTS pila_unit_tests)
  if(test MATCHES "^Exhaustive\\.")
    set_tests_properties("${test}" PROPERTIES LABELS "unit;exhaustive")
  endif()
endforeach()
