# What `cmake --install` and `make package` put where. The layout is fixed (bin/, share/eggidle/)
# because the installed programs find their assets at ../share/eggidle from where they are
# (engine::Services::InstalledAssetsDir): any prefix works, and a moved tree too.

set(EGGIDLE_PKG ${CMAKE_SOURCE_DIR}/packaging)
set(EGGIDLE_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS eggidle eggidle-server RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION share/eggidle)
install(FILES ${EGGIDLE_PKG}/eggidle.desktop DESTINATION share/applications)
foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${EGGIDLE_PKG}/icons/eggidle-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME eggidle.png)
endforeach()

# The version goes into the metainfo, the manual pages and the changelog; manual pages and the
# changelog are installed compressed without a time stamp (gzip -n), as Debian's tools expect.
configure_file(${EGGIDLE_PKG}/io.github.eggidle.eggidle.metainfo.xml
               ${EGGIDLE_PKG_OUT}/io.github.eggidle.eggidle.metainfo.xml @ONLY)
install(FILES ${EGGIDLE_PKG_OUT}/io.github.eggidle.eggidle.metainfo.xml DESTINATION share/metainfo)
set(gz_files)
foreach(page eggidle.6 eggidle-server.6 changelog)
    configure_file(${EGGIDLE_PKG}/${page} ${EGGIDLE_PKG_OUT}/${page} @ONLY)
    add_custom_command(OUTPUT ${EGGIDLE_PKG_OUT}/${page}.gz
                       COMMAND gzip -9n -c ${EGGIDLE_PKG_OUT}/${page} > ${EGGIDLE_PKG_OUT}/${page}.gz
                       DEPENDS ${EGGIDLE_PKG_OUT}/${page} VERBATIM)
    list(APPEND gz_files ${EGGIDLE_PKG_OUT}/${page}.gz)
endforeach()
add_custom_target(eggidle_packaging_files ALL DEPENDS ${gz_files})
install(FILES ${EGGIDLE_PKG_OUT}/eggidle.6.gz ${EGGIDLE_PKG_OUT}/eggidle-server.6.gz
        DESTINATION share/man/man6)
install(FILES ${EGGIDLE_PKG}/copyright ${EGGIDLE_PKG_OUT}/changelog.gz
        DESTINATION share/doc/eggidle)

# make package: one .deb, its library dependencies read from the binaries (dpkg-shlibdeps), the
# rest named here: the CJK font the text is drawn with, the time-zone database, and the libraries
# opened at run time, which dpkg-shlibdeps cannot see: libcurl (every request) and libpq (only a
# PostgreSQL store for eggidle-server).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eggidle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The eggidle developers <eggidle@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "idle merge-egg game")
# Debian wants the lines of the long description under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Buy eggs with coins, drag an egg onto another of the same level to\n"
    "merge them into a better egg, and watch the board earn coins, also\n"
    "while you are away. Smash golden eggs for prizes, finish daily tasks\n"
    "and speed up the board. In Chinese and English.\n"
    "\n"
    "The game plays every online service against a local server it starts\n"
    "inside itself, so it plays fully offline; eggidle-server runs that\n"
    "server on its own.")
# Not "games": Debian keeps that section for packages with programs in /usr/games, and the
# installed layout puts the programs in bin/ under every prefix.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, tzdata, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libpq5")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
