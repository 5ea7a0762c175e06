# bm_module(<Name> [DEPS <modules>...] [LIBS <link targets>...] [PRIVATE_LIBS ...])
# A module is a shared library: Public/ is its interface, Private/**.cpp its sources.
# Shared, so that classes and tests registering themselves at load time are never dropped by the linker.
function(bm_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.cpp)
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Public PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Private)
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_LIBS} PRIVATE ${M_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY BM_ALL_MODULES ${name})
endfunction()

# bm_program(<name> DEPS <modules>...): an executable from this folder's *.cpp (recursive).
function(bm_program name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${M_DEPS} ${M_LIBS})
endfunction()

# bm_tests(<ExeName> DEPS <modules>...): a GoogleTest executable from this folder's *.cpp, run by CTest.
function(bm_tests name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${M_DEPS} ${M_LIBS} GTest::gtest_main GTest::gmock)
  # A parameterised case is named by its name generator alone; GoogleTest's print of the parameter
  # (raw bytes for a plain struct) stays out of the CTest name.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()

# bm_bench(<name> DEPS <modules>...): a Google Benchmark executable from this folder's *.cpp.
function(bm_bench name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${M_DEPS} ${M_LIBS} benchmark::benchmark_main)
endfunction()
