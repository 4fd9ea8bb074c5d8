# The Debian package: cpack -G DEB in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# gives orvik-pictavan_<version>_<arch>.deb. Its Depends come from the libraries the program
# links (dpkg-shlibdeps).

set(CPACK_PACKAGE_NAME orvik-pictavan)
set(CPACK_PACKAGE_VENDOR "Orvik Pictavan")
set(CPACK_PACKAGE_CONTACT "Orvik Pictavan <contato@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenshot tool that saves a shot at every Print Screen")
# CPack puts the summary first and indents these lines itself; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Orvik Pictavan waits in the system tray and saves a shot whenever Print
Screen is pressed, from any program, or whenever a timer fires inside a
time window of the day. A shot is the whole screen, the active window with
its frame, an area marked with two clicks on a frozen picture of the
screen, or a predefined area; the mouse pointer can be drawn in.

Files are 256-colour BMP, 24-bit BMP, 256-colour GIF or progressive JPEG,
numbered shot0000 to shot9999 without ever overwriting a file. The
interface is in Brazilian Portuguese. On desktops that let no program grab
Print Screen, bind the key to the command pictavan --shot.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/pictavan")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not say: the toolkit's Wayland plugin, which a Wayland session runs
# the program through, and the fonts with Arial's metrics that the windows are laid out in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, fonts-liberation")
# Without a session bus there is no --shot channel; the tray and the windows need an X
# server or XWayland, which every desktop brings.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session | dbus-x11")

# What Debian asks of every package's documentation folder: the copyright and the
# changelog, compressed as it expects.
set(debian_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(debian_out ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${debian_out})
add_custom_command(OUTPUT ${debian_out}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/data/debian/changelog > ${debian_out}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(pictavan_debian_docs ALL DEPENDS ${debian_out}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${debian_out}/changelog.gz DESTINATION ${debian_doc})

include(CPack)
