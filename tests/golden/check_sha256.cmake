# Converts INPUT with korvane-cli (CLI) into OUTPUT, as a program stream
# (MODE ps) or a video elementary stream (MODE m2v), and holds the output's
# SHA-256 against the pinned SHA256.
set(mode_flags)
if(MODE STREQUAL "m2v")
  set(mode_flags --m2v)
endif()
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CLI} ${mode_flags} -o ${OUTPUT} ${INPUT} RESULT_VARIABLE status ERROR_VARIABLE messages)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "korvane-cli ended with ${status}:\n${messages}")
endif()
file(SHA256 ${OUTPUT} actual)
if(NOT actual STREQUAL SHA256)
  message(FATAL_ERROR "the ${MODE} conversion of ${INPUT} changed:\n  pinned ${SHA256}\n  now    ${actual}")
endif()
message(STATUS "${MODE}: ${actual}")
