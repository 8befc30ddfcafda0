# The Debian package: `make package` (the build's `package` target, CPack's
# DEB generator) writes zentabi_<version>_<arch>.deb into the build folder.
# It holds what `cmake --install` installs, under /usr, with the binary
# stripped, the manual pages gzipped and Debian's copyright and changelog;
# dpkg-shlibdeps finds the libraries it depends on. Included before the
# subfolders: the AppStream metadata (res/) takes the release date from here.
include(GNUInstallDirs)

# The day project(VERSION) was last raised: set both when a release is made.
set(ZENTABI_RELEASE_DATE 2026-12-15)
execute_process(COMMAND date -u -R -d "${ZENTABI_RELEASE_DATE} 12:00" OUTPUT_VARIABLE ZENTABI_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentabi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sorts a folder's files into subfolders by first character")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zentabi maintainers <maintainers@zentabi.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zentabi.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dictionary kanji names are read through for the reading index styles;
# dpkg-shlibdeps finds libmecab2 itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS mecab-ipadic-utf8)
# Wayland sessions get a native window with it, an XWayland one without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# The extended description; CPack puts the summary above it as the synopsis
# and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zentabi tidies one folder. It lists every file lying directly in the folder
with the index folder it will go into: a subfolder named after the file's
first character (an ASCII letter or digit in capitals, or else one kana or
kanji). On the user's word it moves them all, behind a progress window with
an abort button, writes a run log, and can undo the run afterwards.

The interface is Japanese. File managers offer it for folders under Open
With, without making it the default for opening them.")

# Debian's files in the package's documentation folder; the changelog is
# Debian's (a native package's), gzipped when the package is staged.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zentabi)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(ZENTABI_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake.in ${CMAKE_BINARY_DIR}/debian/DebianStaging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/debian/DebianStaging.cmake)

include(CPack)
