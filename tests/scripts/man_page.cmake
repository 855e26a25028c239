# The man page renders for man without a single groff warning.
#   cmake -DPAGE=... -P man_page.cmake
cmake_minimum_required(VERSION 3.16)

execute_process(COMMAND groff -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cannot run groff: ${status} (apt-get install groff-base)")
endif()
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}: exit status ${status}\n${err}")
endif()
