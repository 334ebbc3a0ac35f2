# Checks of the files the desktop reads: the .desktop entry, the AppStream
# description and the playlist MIME type. Each runs where its tool is
# installed (scripts/install-deps.sh installs all three).
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
find_program(UPDATE_MIME_DATABASE update-mime-database)

if(DESKTOP_FILE_VALIDATE)
  add_test(NAME desktop_file_validate
           COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/assets/tunvaro.desktop)
  # desktop-file-validate ends with 0 on hints and warnings; no line at all is the pass.
  set_tests_properties(desktop_file_validate PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning")
else()
  message(STATUS "desktop-file-validate not found: the .desktop check is left out")
endif()

if(APPSTREAMCLI)
  add_test(NAME appstream_validate
           COMMAND ${APPSTREAMCLI} validate --no-net --pedantic
                   ${CMAKE_SOURCE_DIR}/assets/org.example.tunvaro.metainfo.xml)
else()
  message(STATUS "appstreamcli not found: the AppStream check is left out")
endif()

if(UPDATE_MIME_DATABASE)
  # Builds a MIME database from our package file alone and looks for *.plt in it.
  add_test(NAME mime_playlist_type
           COMMAND ${CMAKE_COMMAND} -DUPDATE_MIME_DATABASE=${UPDATE_MIME_DATABASE}
                   -DPACKAGE_FILE=${CMAKE_SOURCE_DIR}/assets/tunvaro-playlist.xml
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/mime-check
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckMimeType.cmake)
else()
  message(STATUS "update-mime-database not found: the playlist MIME check is left out")
endif()
