# cmake -DSOURCE=<source folder> -P configure_without_tests.cmake
# Configures the program alone in a scratch folder while the test-only packages cannot be
# found; any find_package of theirs then fails the configure.
string(RANDOM LENGTH 8 suffix)
set(scratch $ENV{TMPDIR})
if(NOT scratch)
  set(scratch /tmp)
endif()
set(scratch ${scratch}/pictavan-configure-${suffix})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${scratch} -DPICTAVAN_TESTS=OFF -DPICTAVAN_BENCH=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${scratch})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configure without tests failed:\n${output}")
endif()
