# How a test is registered: through the launcher (tests/support/in-temp-home.sh), and for a
# GoogleTest program, one test per case. tests/CMakeLists.txt and the probe project of
# tests/install/results_probe_test.sh include it.
include(GoogleTest)
get_filename_component(velk_launcher_script ${CMAKE_CURRENT_LIST_DIR}/../tests/support/in-temp-home.sh ABSOLUTE)
set(VELK_TEST_LAUNCHER sh ${velk_launcher_script})

# gtest_discover_tests puts its program behind the target's launcher. From CMake 3.29 that is
# TEST_LAUNCHER, and the emulator applies only when cross-compiling (policy CMP0158); before,
# only the emulator exists. Both at once would nest two homes.
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
  set(CMAKE_TEST_LAUNCHER ${VELK_TEST_LAUNCHER})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELK_TEST_LAUNCHER})
endif()

# Each case of a GoogleTest program as a test of its own. ctest reads one for skipped when its
# output holds "[  SKIPPED ]", whatever its status (gtest_discover_tests sets that expression, and
# ctest adds any other to it), so a test prints those words only through GTEST_SKIP: a row of a
# table left out is told another way (tests/support/SkippedRow.h).
function(velk_gtest target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A test of a program of the build, named here rather than left to the emulator or launcher.
function(velk_program_test name target)
  add_test(NAME ${name} COMMAND ${VELK_TEST_LAUNCHER} $<TARGET_FILE:${target}> ${ARGN})
endfunction()

# A script or command of its own, through the launcher.
function(velk_script_test name)
  add_test(NAME ${name} COMMAND ${VELK_TEST_LAUNCHER} ${ARGN})
endfunction()
