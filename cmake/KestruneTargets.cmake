# A library is every .cpp below its folder; new source units need no edit here.
function(kestrune_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;PRECOMPILE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/Sources)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Sources)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE kestrune_warnings)
  kestrune_precompile(${name} HEADERS ${ARG_PRECOMPILE})
  kestrune_unity(${name})
endfunction()

# Batches of units (KESTRUNE_UNITY): what a unit declares at its top level, also in an unnamed
# namespace, must not clash with what another unit of its target declares.
function(kestrune_unity target)
  if(KESTRUNE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTRUNE_UNITY_BATCH})
  endif()
endfunction()

# Test code compiled at KESTRUNE_TEST_OPTIMIZATION (a flag such as -O0) when it is set, whatever the
# build type gives the libraries: in a sanitizer build most of a test unit's compile time goes to
# optimising and generating code that runs once, while the code under test keeps its own level.
function(kestrune_test_optimization target)
  if(KESTRUNE_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${KESTRUNE_TEST_OPTIMIZATION})
  endif()
endfunction()

# A test program is every .cpp below its folder, linked with the shared test support.
# KESTRUNE_TEST_PROGRAMS, when set, limits the programs made to those it names.
function(kestrune_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources OR (KESTRUNE_TEST_PROGRAMS AND NOT name IN_LIST KESTRUNE_TEST_PROGRAMS))
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE KestruneTestSupport ${ARG_DEPENDS} kestrune_warnings)
  kestrune_test_optimization(${name})
  kestrune_precompile(${name} REUSE_FROM KestruneTestSupport)
  kestrune_unity(${name})
  # The program runs as a few shards, side by side, rather than once per test: each run of a
  # sanitizer build spends half a second starting, which over two thousand tests was most of the
  # time the tests took. A shard is one ctest test; each writes its results to
  # test-results/<program>-<shard>.xml, which scripts/test-summary reads.
  list(LENGTH sources units)
  math(EXPR shards "(${units} + 11) / 12")
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(test ${name}-${shard})
    add_test(NAME ${test} COMMAND ${name} --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${test}.xml)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
