# The Debian package: `cpack -G DEB` in the build folder makes kelvane_VERSION_ARCH.deb from the
# install rules, with its library dependencies read from the binaries by dpkg-shlibdeps.
set(KLVN_PACKAGE_MAINTAINER "Kelvane developers <kelvane@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KLVN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Loaded at run time, so no binary names them: the window's display plugins and MP3 decoding.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "viewer and editor for GTA Vice City and San Andreas assets
Kelvane opens the PC asset files of Vice City and San Andreas: IMG archives,
TXD texture dictionaries, DFF models, IFP animation packages and ADF/MP3 radio
audio. It edits archives and dictionaries, converts between the two games'
layouts and saves with verification, so a failed save never costs the file.
.
The package holds the window (KLVN), the command-line tool for batch work
(kelvane), and a thumbnailer that shows TXD textures and DFF models in file
managers.")

# A native package's changelog: one entry for this version (the date honours SOURCE_DATE_EPOCH).
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/package/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
add_custom_target(klvn-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
        DESTINATION share/doc/kelvane)
include(CPack)
