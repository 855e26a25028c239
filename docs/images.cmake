# The guide's pictures, made by plix itself: every drawing of examples/ and
# docs/examples/ (and the ring that docs/examples/ring.sh writes) drawn to
# docs/images/NAME.png.
#
#   cmake -DPLIX=... -DSOURCE=... -DWORK=... -P docs/images.cmake
#
# `cmake --build build --target images` runs it; the test
# Guide.PicturesShowWhatPlixDraws fails while a picture no longer shows
# what plix draws.
cmake_minimum_required(VERSION 3.16)

foreach(var PLIX SOURCE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "images.cmake: ${var} is not set")
  endif()
endforeach()

set(images ${SOURCE}/docs/images)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${images})

execute_process(COMMAND sh ${SOURCE}/docs/examples/ring.sh
                OUTPUT_FILE ${WORK}/ring.txt RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "docs/examples/ring.sh failed: ${status}")
endif()

file(GLOB drawings ${SOURCE}/examples/*.txt ${SOURCE}/docs/examples/*.txt)
list(APPEND drawings ${WORK}/ring.txt)
set(names "")
foreach(drawing IN LISTS drawings)
  get_filename_component(name ${drawing} NAME_WE)
  if(name IN_LIST names)
    message(FATAL_ERROR "two drawings are named ${name}: one picture each, so names must differ")
  endif()
  list(APPEND names ${name})
  execute_process(COMMAND ${PLIX} -q -o ${images}/${name}.png ${drawing}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "plix -o docs/images/${name}.png ${drawing}: exit status ${status}, and\n${err}")
  endif()
  message(STATUS "docs/images/${name}.png")
endforeach()
