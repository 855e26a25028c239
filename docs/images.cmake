# The guide's pictures, made from plix's own bitmaps.
#
# Renders every drawing of examples/ and docs/examples/ (and the ring that
# docs/examples/ring.sh writes) with plix, then, with MODE write, turns each
# bitmap NAME.bmp into docs/images/NAME.png; with MODE check it fails unless
# every committed picture still shows what plix draws, pixel for pixel.
#
#   cmake -DPLIX=... -DPYTHON=... -DSOURCE=... -DWORK=... -DMODE=write|check
#         -P docs/images.cmake
#
# `cmake --build build --target images` runs it in write mode.
cmake_minimum_required(VERSION 3.16)

foreach(var PLIX PYTHON SOURCE WORK MODE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "images.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT MODE MATCHES "^(write|check)$")
  message(FATAL_ERROR "images.cmake: MODE is write or check, not ${MODE}")
endif()

set(images ${SOURCE}/docs/images)
set(regenerate "cmake --build build --target images, then commit docs/images")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${images})

execute_process(COMMAND sh ${SOURCE}/docs/examples/ring.sh
                OUTPUT_FILE ${WORK}/ring.txt RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "docs/examples/ring.sh failed: ${status}")
endif()

file(GLOB drawings ${SOURCE}/examples/*.txt ${SOURCE}/docs/examples/*.txt)
set(names ring)
foreach(drawing IN LISTS drawings)
  get_filename_component(name ${drawing} NAME_WE)
  if(name IN_LIST names)
    message(FATAL_ERROR "two drawings are named ${name}: one picture each, so names must differ")
  endif()
  list(APPEND names ${name})
  configure_file(${drawing} ${WORK}/${name}.txt COPYONLY)
endforeach()

set(failed "")
foreach(name IN LISTS names)
  # Run beside the drawing: a full stop in WORK's path would cut the name.
  execute_process(COMMAND ${PLIX} ${name}.txt WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT EXISTS ${WORK}/${name}.bmp)
    message(FATAL_ERROR "plix ${name}.txt: exit status ${status}, and\n${err}")
  endif()
  if(MODE STREQUAL "write")
    execute_process(COMMAND ${PYTHON} ${SOURCE}/docs/bmp_to_png.py
                            ${WORK}/${name}.bmp ${images}/${name}.png
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "bmp_to_png.py ${name}.bmp failed: ${status}")
    endif()
    message(STATUS "docs/images/${name}.png")
  else()
    execute_process(COMMAND ${PYTHON} ${SOURCE}/docs/bmp_to_png.py --check
                            ${WORK}/${name}.bmp ${images}/${name}.png
                    RESULT_VARIABLE status)
    if(NOT status MATCHES "^[0-9]+$")
      message(FATAL_ERROR "cannot run ${PYTHON}: ${status} (apt-get install python3)")
    elseif(NOT status EQUAL 0)
      list(APPEND failed ${name}.png)
    endif()
  endif()
endforeach()

if(MODE STREQUAL "check")
  file(GLOB pictures RELATIVE ${images} ${images}/*.png)
  foreach(picture IN LISTS pictures)
    get_filename_component(name ${picture} NAME_WE)
    if(NOT name IN_LIST names)
      list(APPEND failed "${picture} (no drawing makes it)")
    endif()
  endforeach()
  if(failed)
    string(REPLACE ";" ", " failed "${failed}")
    message(FATAL_ERROR "docs/images is out of date: ${failed}.\nRun ${regenerate}.")
  endif()
endif()
