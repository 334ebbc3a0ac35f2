# cmake -P script: compiles the playlist MIME package on its own and fails
# unless the database maps *.plt to application/x-tunvaro-playlist.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/packages)
configure_file(${PACKAGE_FILE} ${WORK_DIR}/packages/tunvaro.xml COPYONLY)
execute_process(COMMAND ${UPDATE_MIME_DATABASE} -V ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err MATCHES "[Ee]rror|[Ww]arning|[Ii]gnor")
  message(FATAL_ERROR "update-mime-database refused the package file (${rc}):\n${out}${err}")
endif()
file(READ ${WORK_DIR}/globs2 globs)
if(NOT globs MATCHES "application/x-tunvaro-playlist:\\*\\.plt")
  message(FATAL_ERROR "*.plt is not in the compiled globs:\n${globs}")
endif()
message(STATUS "*.plt is application/x-tunvaro-playlist")
