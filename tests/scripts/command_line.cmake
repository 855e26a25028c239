# plix's command line, run as a user runs it: exit status, standard output
# and standard error of one case.
#   cmake -DPLIX=... -DVERSION=... -DWORK=... -DCASE=... -P command_line.cmake
cmake_minimum_required(VERSION 3.16)

set(BANNER "  ------  plix   Ver 0.6  -----\n")

# Runs plix with the given arguments in an empty directory.
function(run_plix)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  execute_process(COMMAND ${PLIX} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${CASE}: ${what} is\n[${actual}]\nnot\n[${expected}]")
  endif()
endfunction()

function(expect_match what actual pattern)
  if(NOT "${actual}" MATCHES "${pattern}")
    message(FATAL_ERROR "${CASE}: ${what} is\n[${actual}]\nwhich does not match ${pattern}")
  endif()
endfunction()

if(CASE STREQUAL "help")
  run_plix(--help)
  expect("exit status" "${status}" 0)
  expect_match("standard output" "${out}" "^usage: plix \\[OPTION\\]\\.\\.\\. FILE\\.\\.\\.\n.*--version.*man plix")
  expect("standard error" "${err}" "")
elseif(CASE STREQUAL "version")
  run_plix(--version)
  expect("exit status" "${status}" 0)
  expect("standard output" "${out}" "plix ${VERSION}\n")
  expect("standard error" "${err}" "")
elseif(CASE STREQUAL "no_argument")
  run_plix()
  expect("exit status" "${status}" 1)
  expect("standard output" "${out}" "${BANNER}--- filename:(null) OPEN ERR ---")
  expect_match("standard error" "${err}" "^usage: plix \\[OPTION\\]\\.\\.\\. FILE\\.\\.\\.[^\n]*--help[^\n]*\n$")
elseif(CASE STREQUAL "double_dash")
  # After --, --help is the drawing's path.
  run_plix(-- --help)
  expect("exit status" "${status}" 1)
  expect("standard output" "${out}" "${BANNER}--- filename:--help OPEN ERR ---")
  expect("standard error" "${err}" "plix: cannot open '--help': No such file or directory\n")
else()
  message(FATAL_ERROR "command_line.cmake: no case ${CASE}")
endif()
