# Installation (`cmake --install`) and the Debian package (`cpack -G DEB`).
#
#   <prefix>/lib/partanex/partanex, partanex-catalogue, Datasheety/, Help/
#   <prefix>/bin/partanex, partanex-catalogue      links into lib/partanex/
#   <prefix>/share/applications/partanex.desktop
#   <prefix>/share/icons/hicolor/*/apps/partanex.{svg,png}
#   <prefix>/share/doc/partanex/copyright
#
# The program looks for Datasheety/ and Help/ beside its executable, and the
# executable's folder is read from /proc/self/exe, which names the real file
# behind a link: so the program lives in a folder of its own together with
# its documents, and bin/ only links to it.
include(GNUInstallDirs)

set(PARTANEX_INSTALL_DIR "lib/partanex")
set(packaging_source ${CMAKE_CURRENT_LIST_DIR})
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS partanex partanex-catalogue RUNTIME DESTINATION ${PARTANEX_INSTALL_DIR})

# Relative links, so that the tree works under any prefix and DESTDIR.
file(RELATIVE_PATH bin_to_program
     "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${PARTANEX_INSTALL_DIR}")
foreach(program partanex partanex-catalogue)
    file(MAKE_DIRECTORY ${packaging_build}/bin)
    file(CREATE_LINK "${bin_to_program}/${program}" "${packaging_build}/bin/${program}" SYMBOLIC)
    # install(FILES) copies a link as a link.
    install(FILES "${packaging_build}/bin/${program}" DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The documents the program opens are the catalogue tool's own: the five help
# documents and the demo catalogue's datasheets, written at build time.
set(documents_stamp ${packaging_build}/documents.stamp)
add_custom_command(
    OUTPUT ${documents_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${packaging_build}/documents
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:partanex-catalogue> documents --folder ${packaging_build}/documents
    COMMAND ${CMAKE_COMMAND} -E touch ${documents_stamp}
    DEPENDS partanex-catalogue
    COMMENT "Writing the help documents and the demo datasheets"
    VERBATIM)
add_custom_target(partanex_documents ALL DEPENDS ${documents_stamp})
install(DIRECTORY ${packaging_build}/documents/Datasheety ${packaging_build}/documents/Help
        DESTINATION ${PARTANEX_INSTALL_DIR})

install(FILES ${packaging_source}/partanex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_source}/icons/partanex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${packaging_source}/icons/partanex-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME partanex.png)
endforeach()
install(FILES ${packaging_source}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/partanex)

# The Debian package. Its library dependencies come from dpkg-shlibdeps
# (libqt6gui6 brings the platform plugins with it); what Qt loads at run time
# by name is listed here by its Debian 12 package: the two database drivers,
# Qt's Czech texts of the standard buttons, and Carlito, which stands in for
# the dialogs' Calibri with the same metrics.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME partanex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Partanex developers")
set(CPACK_PACKAGE_CONTACT "The Partanex developers <partanex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "katalog aktivních elektronických součástek")
set(CPACK_PACKAGE_DESCRIPTION
    "Katalog bipolárních a unipolárních tranzistorů, operačních zesilovačů, CFOA a transadmitančních zesilovačů:\n\
výběr podle typu a rozsahů parametrů, popisy, přidávání, změny a mazání součástek, datasheety a nápověda v PDF.\n\
Katalog leží v souboru SQLite nebo na serveru PostgreSQL; nástroj partanex-catalogue jej vytvoří a přenese\n\
do něj tabulky Paradoxu starého programu nebo soubory CSV.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-crosextra-carlito")
# Datasheets open in the desktop's PDF viewer through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, evince | okular | pdf-viewer")
# Compressed the way Debian 12's own packages are.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# The test command builds the package and checks it.
if(BUILD_TESTING)
    add_test(NAME package COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_package.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(package PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 600)
endif()
