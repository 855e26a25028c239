# cmake --install puts plix into bin/ and its man page into share/man/man1/.
#   cmake -DBUILD=... -DPREFIX=... -DVERSION=... -P install.cmake
cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}\n${err}")
endif()
foreach(file bin/plix share/man/man1/plix.1)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/plix --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "plix ${VERSION}\n")
  message(FATAL_ERROR "the installed plix --version: status ${status}, output [${out}]")
endif()
