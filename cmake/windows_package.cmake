# make windows-package: tuplets-<version>-<arch>.zip (win64 or win32) with the program, and the
# README and licence as Windows text files (CRLF line ends, .txt names, so that a double-click opens
# them in Notepad).
#   cmake -DPROGRAM=... -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -DARCH=win64 \
#         -P windows_package.cmake
# One commit gives the same archive, byte for byte, whenever it is built: every file takes the
# time of the commit (or SOURCE_DATE_EPOCH, when set), the same permissions and a fixed place, and
# nothing else of the build is stored. Needs zip.
set(name tuplets-${VERSION}-${ARCH})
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
set(files ${name}/tuplets.exe ${name}/README.txt ${name}/LICENSE.txt)
file(CHMOD ${stage}/tuplets.exe PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${stage}/README.txt ${stage}/LICENSE.txt PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
  WORLD_READ)

# The time: the commit's, unless the builder chose one with SOURCE_DATE_EPOCH. Outside a git
# checkout, the earliest time a zip holds.
set(time $ENV{SOURCE_DATE_EPOCH})
if(NOT time MATCHES "^[0-9]+$")
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
  if(git_failed OR NOT time MATCHES "^[0-9]+$")
    set(time 315532800)  # 1980-01-01 00:00:00 UTC
  endif()
endif()

# zip -X keeps only what is asked for: no owner, no access or change time (cmake -E tar writes
# those of the staged files, which differ at every build). A zip holds local times: in UTC here.
find_program(TUPLETS_ZIP zip)
if(NOT TUPLETS_ZIP)
  message(FATAL_ERROR "make windows-package needs zip: apt-get install zip")
endif()
file(REMOVE ${OUTPUT_DIR}/${name}.zip)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -d @${time} ${files}
  COMMAND_ERROR_IS_FATAL ANY
  WORKING_DIRECTORY ${OUTPUT_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${TUPLETS_ZIP} -X -D -q -9 ${name}.zip ${files}
  WORKING_DIRECTORY ${OUTPUT_DIR}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${name}.zip")
endif()
message(STATUS "Wrote ${OUTPUT_DIR}/${name}.zip")
