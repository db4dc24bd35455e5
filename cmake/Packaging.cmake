# Installs the program as a desktop application and packages it as a Debian package.
include(GNUInstallDirs)

install(TARGETS bankwright RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's print helper, a program of the package's own that nobody runs by hand.
install(TARGETS bankwright-print-helper RUNTIME DESTINATION ${BANKWRIGHT_HELPER_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/bankwright.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/bankwright.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/data/bankwright-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME bankwright.png)
endforeach()
# What software centres list.
install(FILES ${PROJECT_SOURCE_DIR}/data/invalid.bankwright.Bankwright.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog compressed as Debian keeps them (gzip -9n: no name, no time,
# so the same source gives the same bytes).
function(bankwright_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9 -n -c ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${source}")
endfunction()
set(bw_man_page ${PROJECT_BINARY_DIR}/data/bankwright.1.gz)
set(bw_changelog ${PROJECT_BINARY_DIR}/data/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/data)
bankwright_gzip(${PROJECT_SOURCE_DIR}/data/bankwright.1 ${bw_man_page})
bankwright_gzip(${PROJECT_SOURCE_DIR}/data/changelog ${bw_changelog})
add_custom_target(bankwright_docs ALL DEPENDS ${bw_man_page} ${bw_changelog})
install(FILES ${bw_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's place, named after the package: CMAKE_INSTALL_DOCDIR would be share/doc/Bankwright.
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${bw_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/bankwright)

set(CPACK_PACKAGE_NAME bankwright)
set(CPACK_PACKAGE_VENDOR "Bankwright developers")
# The project has no mail domain of its own: the address is under a reserved one.
set(CPACK_PACKAGE_CONTACT "Bankwright developers <bankwright@bankwright.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Patch librarian for the Roland D-50 synthesizer")
# One line of the control file for each line here, after the summary: kept within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Loads, arranges, saves and prints sets of 64 Roland D-50 patches kept as"
    "System Exclusive or raw files. bankwright-dump, beside it, lists, checks,"
    "converts and compares whole collections of dump files from the shell,"
    "Standard MIDI Files included.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcups is loaded by the print helper rather than linked, so dpkg-shlibdeps cannot see it. The
# version is the newest of the libcups symbols the printout resolves (httpConnect2 and
# cupsGetDestMediaDefault, as Debian's symbols file dates them); shlibdeps adds the rest.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2 (>= 1.7.0)")
# The libraries cover X11; a Wayland-only session needs Qt's Wayland platform plugin as well.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_GENERATOR DEB)
include(CPack)
