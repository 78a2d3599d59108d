# make windows-package: tuplets-<version>-win64.zip with the program, and the README and licence as
# Windows text files (CRLF line ends, .txt names, so that a double-click opens them in Notepad).
#   cmake -DPROGRAM=... -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -P windows_package.cmake
set(name tuplets-${VERSION}-win64)
set(stage ${OUTPUT_DIR}/${name})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY ${PROGRAM} DESTINATION ${stage})
foreach(pair "README.md;README.txt" "LICENSE;LICENSE.txt")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(READ ${SOURCE_DIR}/${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${stage}/${to} "${text}")
endforeach()
# Stored files in a fixed order with the build's time, so the same sources give the same archive.
file(REMOVE ${OUTPUT_DIR}/${name}.zip)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT_DIR}/${name}.zip --format=zip
    ${name}/tuplets.exe ${name}/README.txt ${name}/LICENSE.txt
  WORKING_DIRECTORY ${OUTPUT_DIR}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${name}.zip")
endif()
message(STATUS "Wrote ${OUTPUT_DIR}/${name}.zip")
