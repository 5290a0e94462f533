# What `cmake --install` puts where, and the Debian package CPack makes of it.
# The program looks for its pictures in ../share/korvale/ beside bin/.
include(GNUInstallDirs)

install(TARGETS korvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB korvale_app_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/skin/app/*)
install(FILES ${korvale_app_pictures} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvale)

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/korvale.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/skin/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/org.korvale.Korvale.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/org.korvale.Korvale.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/org.korvale.Korvale.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package: korvale_<version>_amd64.deb. dpkg-shlibdeps derives the
# library dependencies from what the program links; libVLC's plugins are
# loaded at run time, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvale developers")
set(CPACK_PACKAGE_CONTACT "The Korvale developers <dev@korvale.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Internet radio for Chinese radio stations")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvale browses a catalogue of Chinese radio stations by area and type,\n"
    "searches them, keeps favourites and plays their streams.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://korvale.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "vlc-plugin-base")
# Wayland sessions need Qt's Wayland platform; Chinese text needs a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-noto-cjk")
include(CPack)
