# Runs TOOL with the comma-separated ARGS and fails unless it exits with STATUS, says why on standard
# error and prints nothing on standard output.
string(REPLACE "," ";" args "${ARGS}")
execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "${STATUS}")
  message(FATAL_ERROR "expected exit status ${STATUS}, got '${rc}'\n${err}")
endif()
if(err STREQUAL "" OR NOT out STREQUAL "")
  message(FATAL_ERROR "expected a message and no layout; stdout:\n${out}\nstderr:\n${err}")
endif()
message(STATUS "${err}")
