# The installation (cmake --install) and the Debian packages made from it (scripts/package).
# Two packages, one per install component: orvexd (the recorder in sbin/ with its service
# and user, and the simulator), which needs no Qt, so that a machine without a screen gets
# no desktop stack; and orvex (the desktop program), which depends on orvexd of the same
# version. What each holds besides the programs is described in res/; the help page in
# src/about.
include(GNUInstallDirs)

# Set it to whoever answers for the packages (scripts/package --help says how); lintian
# refuses an address on localhost, which an earlier default was.
set(ORVEX_PACKAGE_MAINTAINER "Orvex for Linux packaging <packages@orvex.example.org>"
    CACHE STRING "The Maintainer of the Debian packages: a name and a mail address")
if(ORVEX_PACKAGE_MAINTAINER STREQUAL "Orvex for Linux <orvex@localhost>")
    set_property(CACHE ORVEX_PACKAGE_MAINTAINER
                 PROPERTY VALUE "Orvex for Linux packaging <packages@orvex.example.org>")
endif()
# The Debian revision of the packages: a new one for a package of the same program.
set(ORVEX_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the packages")
set(ORVEX_DEB_VERSION ${PROJECT_VERSION}-${ORVEX_PACKAGE_RELEASE})

install(TARGETS orvexd RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT orvexd)
install(TARGETS orvex-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT orvexd)
if(ORVEX_BUILD_UI)
    install(TARGETS orvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT orvex)
endif()
add_subdirectory(res)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL orvexd)
if(ORVEX_BUILD_UI)
    list(APPEND CPACK_COMPONENTS_ALL orvex)
endif()
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVEX_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE orvex)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries give most dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

# Descriptions: a synopsis under 80 characters, then lines that stay under 80 with the
# space that starts each in the control file.
set(CPACK_DEBIAN_ORVEXD_PACKAGE_NAME orvexd)
set(CPACK_DEBIAN_ORVEXD_DESCRIPTION
    "recorder and simulator for the Orvex data concentrators
orvexd records the readings of up to eight Orvex data concentrators on
serial ports, each with sixteen probes for humidity and temperature or
pressure, without a screen: the readings at a chosen period and every new
record of the concentrators' logging memory go to data files, and problems
to an event log. It runs as the system service orvexd.service, with its
configuration and data under /var/lib/orvex. orvex-sim simulates
concentrators on pseudo-terminals for demonstrations and tests. The
desktop program is in the package orvex.")
# The service's user comes from its sysusers.d file. The package of the desktop program
# once held these programs.
set(CPACK_DEBIAN_ORVEXD_PACKAGE_DEPENDS
    "systemd | systemd-standalone-sysusers | systemd-sysusers")
set(CPACK_DEBIAN_ORVEXD_PACKAGE_BREAKS "orvex (<< ${ORVEX_DEB_VERSION})")
set(CPACK_DEBIAN_ORVEXD_PACKAGE_REPLACES "orvex (<< ${ORVEX_DEB_VERSION})")
set(CPACK_DEBIAN_ORVEXD_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/res/debian/orvexd/postinst
    ${PROJECT_SOURCE_DIR}/res/debian/orvexd/prerm
    ${PROJECT_SOURCE_DIR}/res/debian/orvexd/postrm)

set(CPACK_DEBIAN_ORVEX_PACKAGE_NAME orvex)
set(CPACK_DEBIAN_ORVEX_DESCRIPTION
    "desktop program for the Orvex data concentrators
orvex works with up to eight Orvex data concentrators on serial ports,
each with sixteen probes for humidity and temperature or pressure. It
shows the live readings, records them, copies the concentrators' logging
memory into data files, changes the device settings, draws graphs, prints
reports and keeps an event log. It speaks Polish. The recorder orvexd,
which it depends on, records without a screen.")
# The fonts the windows are drawn with, Qt's own dialogs in Polish and the native Wayland
# window system are not among the shared libraries' dependencies.
set(CPACK_DEBIAN_ORVEX_PACKAGE_DEPENDS "orvexd (= ${ORVEX_DEB_VERSION}), fonts-liberation")
set(CPACK_DEBIAN_ORVEX_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
include(CPack)
