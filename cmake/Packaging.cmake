# `make package`: one .deb holding exactly what `cmake --install` puts in
# place, installed under /usr. Its dependencies are the libraries the program
# links (found by dpkg-shlibdeps) and the run-time pieces it loads by name:
# the GStreamer decoders, the MIDI soundfont, Qt's platform plugins, the fonts
# and the desktop opener. Nothing needed only to build or test is listed.

# Debian wants a dated changelog, a copyright file and a manual page in
# every package; the changelog and the page are compressed as it expects.
set(TUNVARO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tunvaro)
string(TIMESTAMP TUNVARO_BUILD_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TUNVARO_MAINTAINER "The Tunvaro developers <tunvaro@example.org>")
configure_file(${CMAKE_SOURCE_DIR}/assets/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_BINARY_DIR}/debian/tunvaro.1.gz
  COMMAND ${GZIP_EXECUTABLE} -n -9 -c ${CMAKE_BINARY_DIR}/debian/changelog > changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -n -9 -c ${CMAKE_SOURCE_DIR}/assets/tunvaro.1 > tunvaro.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog ${CMAKE_SOURCE_DIR}/assets/tunvaro.1
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
  VERBATIM)
add_custom_target(tunvaro_package_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_BINARY_DIR}/debian/tunvaro.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_SOURCE_DIR}/assets/debian/copyright
        DESTINATION ${TUNVARO_DOC_DIR})
install(FILES ${CMAKE_BINARY_DIR}/debian/tunvaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tunvaro)
set(CPACK_PACKAGE_VENDOR "The Tunvaro developers")
set(CPACK_PACKAGE_CONTACT "${TUNVARO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio player for music kept in folders")
set(CPACK_PACKAGE_DESCRIPTION
    "Tunvaro plays the music of your folders as a playlist. Open a folder,\n\
pick files singly or in groups (a number of files from a position, or as\n\
many as fill a number of minutes), and play the playlist straight through,\n\
with the name, artist, year, duration and elapsed time on screen.\n\
Playlists are saved as .plt files that remember the song last played.\n\
It plays mp3, wav, wma, asx and mid files and answers the media keys.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tunvaro.example.org/)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TUNVARO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Among the decoders: base for Ogg Vorbis and Opus, good for FLAC and
# WavPack, bad for AIFF, libav for wma and for AAC and ALAC in M4A.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, \
gstreamer1.0-plugins-ugly, gstreamer1.0-libav, timgm6mb-soundfont | fluid-soundfont-gm, \
qt6-qpa-plugins, fonts-liberation2, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session | dbus-x11")
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
