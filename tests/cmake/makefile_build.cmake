# Configures the project with the Makefile generator into a fresh folder and draws
# the toolbar images, whose output folder nothing else creates.
# Run as: cmake -DSOURCE_DIR=... -DWORK_DIR=... -P makefile_build.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G "Unix Makefiles" -DBUILD_TESTING=OFF
                RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring with Unix Makefiles failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target kel_toolbar_images RESULT_VARIABLE built)
set(made FALSE)
if(EXISTS ${WORK_DIR}/generated/toolbar_images.cpp)
  set(made TRUE)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT built EQUAL 0 OR NOT made)
  message(FATAL_ERROR "the toolbar images were not made with Unix Makefiles")
endif()
