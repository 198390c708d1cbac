# Writes the man page of one program from what its --help prints, with help2man, gzipped.
#   cmake -DPROGRAM=... -DNAME=... -DINCLUDE=....h2m -DVERSION=... -DHELP2MAN=... -DGZIP=...
#         -DWORK=folder -DOUTPUT=NAME.1.gz -P ManPage.cmake
# help2man is given a stand-in that prints the captured text, so the program runs once, with
# Qt's offscreen platform and a time limit, whatever help2man would ask of it. The version is
# the project's, the one every program's --version prints.
foreach(variable PROGRAM NAME INCLUDE VERSION HELP2MAN GZIP WORK OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ManPage.cmake: ${variable} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE status TIMEOUT 30)
string(STRIP "${help}" stripped)
if(stripped STREQUAL "")
  # A program without its own --help yet: the page holds the synopsis and the include file.
  message(STATUS "${NAME} --help printed nothing (status ${status}): its man page holds ${INCLUDE} only")
  set(help "Usage: ${NAME}\n")
endif()

file(MAKE_DIRECTORY ${WORK}/stand-in)
file(WRITE ${WORK}/${NAME}.help "${help}")
file(WRITE ${WORK}/stand-in/${NAME} "#!/bin/sh\nexec cat '${WORK}/${NAME}.help'\n")
file(CHMOD ${WORK}/stand-in/${NAME} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${VERSION} --source=Garbwise
          --include=${INCLUDE} --output=${WORK}/${NAME}.1 ${WORK}/stand-in/${NAME}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${NAME}")
endif()
# -n leaves the name and time out of the archive, so the same page gives the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -c ${WORK}/${NAME}.1 OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${NAME}")
endif()
