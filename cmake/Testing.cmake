find_package(GTest REQUIRED)
include(GoogleTest)

# vantorelle_unit_test(name SOURCES ... LIBRARIES ...): a GoogleTest executable labelled "unit".
function(vantorelle_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock
                                        vantorelle_warnings)
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endfunction()

# vantorelle_e2e_test(name SOURCES ... LIBRARIES ...): a GoogleTest executable labelled "e2e"; it
# drives the real program, so it runs its cases one at a time.
function(vantorelle_e2e_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock
                                        vantorelle_warnings)
  gtest_discover_tests(${name} PROPERTIES LABELS e2e RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
endfunction()
