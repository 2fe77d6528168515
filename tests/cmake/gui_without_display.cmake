# Runs one test of a GUI test program with no display to open: the program must
# fail, not report its tests as skipped, which ctest would count as a clean run.
# Run as: cmake -DPROGRAM=... -DFILTER=... -P gui_without_display.cmake
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY ${PROGRAM} --gtest_filter=${FILTER}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR out MATCHES "SKIPPED")
  message(FATAL_ERROR "without a display the program gave ${status}:\n${out}\n${err}")
endif()
