# What `cmake --install` puts where, and the Debian package built from it
# (scripts/package). Targets are named here rather than beside their
# definitions so that the whole installed layout reads in one place.
include(GNUInstallDirs)

set(QUORVEL_INSTALLED_PROGRAMS quorvel-solve quorvel_perft)
if(QUORVEL_BUILD_GUI)
  list(APPEND QUORVEL_INSTALLED_PROGRAMS quorvel)
endif()
install(TARGETS ${QUORVEL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/sample_problems.cp DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvel-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quorvel.xml)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Solver for mate-in-n chess problems, with a window for problem collections")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel solves orthodox direct-mate chess problems: White forces mate in at most n moves against every defence. It reads and keeps collections of problems in .cp files, finds every key with a parallel exact search, and checks them against the stored answers.")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <quorvel@localhost>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvel)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws its pieces with the DejaVu chess glyphs; the library
# dependencies are computed from the programs, except libcurl, which they
# open only when they first ask the network.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
