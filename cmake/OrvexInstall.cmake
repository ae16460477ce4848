# The installation (cmake --install) and the Debian package made from it (scripts/package).
# The programs go to bin/, the rest (desktop entry, icons, manual pages, the recorder's
# service and user) is described in res/; the help page in src/about.
include(GNUInstallDirs)

install(TARGETS orvexd orvex-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ORVEX_BUILD_UI)
    install(TARGETS orvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
add_subdirectory(res)

set(ORVEX_PACKAGE_MAINTAINER "Orvex for Linux <orvex@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVEX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop program and recorder for the Orvex data concentrators")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvex works with up to eight Orvex data concentrators on serial ports, each with
sixteen probes for humidity and temperature or pressure. The desktop program orvex
shows the live readings, records them, copies the concentrators' logging memory into
data files, changes the device settings, draws graphs, prints reports and keeps an
event log; it speaks Polish. The recorder orvexd records without a screen, as the
system service orvexd.service. orvex-sim simulates concentrators for demonstrations
and tests.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries give most dependencies; the fonts the windows are drawn with, Qt's
# own dialogs in Polish and the native Wayland window system are not among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/res/debian/postinst
    ${PROJECT_SOURCE_DIR}/res/debian/prerm
    ${PROJECT_SOURCE_DIR}/res/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
