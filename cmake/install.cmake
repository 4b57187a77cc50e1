# What `cmake --install` puts where, and the Debian package CPack builds from it.
include(GNUInstallDirs)

set(CORVANE_APP_ID com.corvane.app)
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS corvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry and the AppStream metadata: their Spanish templates with every
# translation of po/ merged in (Comment[en]=…, xml:lang="en") by msgfmt.
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(GLOB CORVANE_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(CORVANE_DESKTOP_FILE ${PACKAGING_OUT}/${CORVANE_APP_ID}.desktop)
set(CORVANE_METAINFO_FILE ${PACKAGING_OUT}/${CORVANE_APP_ID}.metainfo.xml)
add_custom_command(
  OUTPUT ${CORVANE_DESKTOP_FILE} ${CORVANE_METAINFO_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}
  COMMAND msgfmt --desktop --template=${PACKAGING_DIR}/${CORVANE_APP_ID}.desktop.in -d ${CMAKE_SOURCE_DIR}/po
          -o ${CORVANE_DESKTOP_FILE}
  COMMAND msgfmt --xml --template=${PACKAGING_DIR}/${CORVANE_APP_ID}.metainfo.xml.in -d ${CMAKE_SOURCE_DIR}/po
          -o ${CORVANE_METAINFO_FILE}
  DEPENDS ${PACKAGING_DIR}/${CORVANE_APP_ID}.desktop.in ${PACKAGING_DIR}/${CORVANE_APP_ID}.metainfo.xml.in
          ${CORVANE_PO_FILES} ${CMAKE_SOURCE_DIR}/po/LINGUAS
  COMMENT "Translating the desktop entry and the metadata"
  VERBATIM)
add_custom_target(corvane_desktop_files ALL DEPENDS ${CORVANE_DESKTOP_FILE} ${CORVANE_METAINFO_FILE})
install(FILES ${CORVANE_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CORVANE_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The routine files' type (application/x-corvane-routine, *.corvane) for the shared
# MIME database, translated like the metadata, and its icon. The package's
# installation updates the database (shared-mime-info's trigger); an install by
# hand runs update-mime-database on the prefix's share/mime.
set(CORVANE_MIME_FILE ${PACKAGING_OUT}/${CORVANE_APP_ID}.xml)
add_custom_command(
  OUTPUT ${CORVANE_MIME_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}
  COMMAND msgfmt --xml --template=${PACKAGING_DIR}/${CORVANE_APP_ID}.mime.xml.in -d ${CMAKE_SOURCE_DIR}/po
          -o ${CORVANE_MIME_FILE}
  DEPENDS ${PACKAGING_DIR}/${CORVANE_APP_ID}.mime.xml.in ${CORVANE_PO_FILES} ${CMAKE_SOURCE_DIR}/po/LINGUAS
  COMMENT "Translating the routine files' MIME type"
  VERBATIM)
add_custom_target(corvane_mime_file ALL DEPENDS ${CORVANE_MIME_FILE})
install(FILES ${CORVANE_MIME_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_SOURCE_DIR}/icons/mimetypes/application-x-corvane-routine.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)

# The icon in the hicolor theme: every drawn size (scripts/make_icons.sh) plus the drawing itself.
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/hicolor/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${CORVANE_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${CORVANE_APP_ID}.svg)

# Manual page and Debian's changelog, compressed without a time stamp so that the
# package comes out the same on every build.
add_custom_command(
  OUTPUT ${PACKAGING_OUT}/corvane.1.gz ${PACKAGING_OUT}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}
  COMMAND sh -c "gzip -9n < '${PACKAGING_DIR}/corvane.1' > '${PACKAGING_OUT}/corvane.1.gz'"
  COMMAND sh -c "gzip -9n < '${PACKAGING_DIR}/changelog' > '${PACKAGING_OUT}/changelog.gz'"
  DEPENDS ${PACKAGING_DIR}/corvane.1 ${PACKAGING_DIR}/changelog
  VERBATIM)
add_custom_target(corvane_packaging_files ALL DEPENDS ${PACKAGING_OUT}/corvane.1.gz ${PACKAGING_OUT}/changelog.gz)
install(FILES ${PACKAGING_OUT}/corvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_OUT}/changelog.gz ${PACKAGING_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: `cpack -G DEB` in the build folder (scripts/package.sh builds one).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Halvenor)
set(CPACK_PACKAGE_CONTACT "Halvenor <corvane@brevantis.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interval timer for physical training and pomodoro study")
set(CPACK_PACKAGE_DESCRIPTION
  "Corvane keeps a catalogue of exercises, a routine board and an interval
timer that steps through the routine's entries cycle after cycle, with a tone
at every change, also while the window is hidden. A music panel signs in to
Spotify and controls playback. The interface is in Spanish.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brevantis.example/)
# Library dependencies come from dpkg-shlibdeps; the icon theme is where the icons go.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
# The timer's tones play through GStreamer; this is the usual desktop sound server's sink.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-pulseaudio | gstreamer1.0-pipewire")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
