# Installation and the Debian package. "cmake --install build" puts the
# program, the raw data file tool and the virtual device into bin/, the
# libraries of the program's layers into a private folder lib/kavrel/ (found
# through the programs' RUNPATH, and by each other through their own), and
# the desktop entry, the MIME types of project and raw
# data files, the icon in the hicolor theme and the AppStream metainfo into
# share/. "cpack" in the build directory makes the Debian package from the
# same rules (tools/package.sh builds, checks and tries it).

include(GNUInstallDirs)

# Installing (and CPack, which installs first) does not check the whole build: the tests and tools are
# not installed, and tools/package.sh builds what is.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(KVRL_APP_ID example.zelquarin.kavrel)
set(KVRL_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(KVRL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kavrel)

set(KVRL_INSTALLED_PROGRAMS kavrel kavrel-zdf kavrel-virtual-device)
set_target_properties(${KVRL_INSTALLED_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/../${KVRL_PRIVATE_LIBDIR}")
install(TARGETS ${KVRL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The libraries have no stable interface for others: they are private to the
# programs and carry no version. The virtual device is a static library of
# its own program; kavrel does not link it.
set(KVRL_PRIVATE_LIBRARIES kavrel_base kavrel_data kavrel_protocol kavrel_device kavrel_gui kavrel_app)
install(TARGETS ${KVRL_PRIVATE_LIBRARIES} LIBRARY DESTINATION ${KVRL_PRIVATE_LIBDIR} NAMELINK_SKIP)

# The desktop icon in the usual sizes of the hicolor theme, rendered from the
# same drawing as the window icon, and the drawing itself as the scalable one.
set(KVRL_APP_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/icons/mainframe.svg)
set(KVRL_APP_ICONS "")
foreach(size 16 22 24 32 48 64 128 256)
    set(dir ${CMAKE_BINARY_DIR}/resources/hicolor/${size}x${size}/apps)
    set(png ${dir}/${KVRL_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:kvrl-svg2png> ${KVRL_APP_ICON_SVG} ${png} ${size}
        DEPENDS ${KVRL_APP_ICON_SVG} kvrl-svg2png
        COMMENT "Rendering the desktop icon at ${size}x${size}"
        VERBATIM)
    list(APPEND KVRL_APP_ICONS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(kvrl_desktop_icons ALL DEPENDS ${KVRL_APP_ICONS})
install(FILES ${KVRL_APP_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KVRL_APP_ID}.svg)

install(FILES ${KVRL_DESKTOP_DIR}/${KVRL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KVRL_DESKTOP_DIR}/${KVRL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KVRL_DESKTOP_DIR}/${KVRL_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KVRL_APP_ID}.xml)
install(FILES ${CMAKE_SOURCE_DIR}/docs/kavrel-zdf.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavrel)

# The Debian package. dpkg-shlibdeps derives the library dependencies from
# the installed programs and the private library; Qt's German catalogues are
# only recommended, since the program runs without them (Qt's dialogs then
# speak English).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavrel)
set(CPACK_PACKAGE_VENDOR Zelquarin)
set(CPACK_PACKAGE_CONTACT "Zelquarin <support@zelquarin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data acquisition for Zelquarin's 8-channel 24-bit converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Kavrel drives an 8-channel 24-bit converter over a USB serial port, shows every\n"
    "active channel live as a strip chart, records the stream into raw data files,\n"
    "keeps the measurement set-up in a project file, calibrates sensors from two\n"
    "reference readings and runs a logger device's recording, download and erase.\n"
    "The package also holds kavrel-zdf, which inspects, verifies, exports and\n"
    "repairs raw data files, and kavrel-virtual-device, which stands in for the\n"
    "device on a pseudo-terminal.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.zelquarin.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qttranslations5-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
