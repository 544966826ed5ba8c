# Installation in the freedesktop places under the prefix, and the Debian package.
#   cmake --install build --prefix ~/.local
#   cd build && cpack -G DEB          (vexamo_<version>_<arch>.deb)
include(GNUInstallDirs)
set(VEXAMO_PACKAGING ${CMAKE_CURRENT_LIST_DIR})
# The program looks for these files in ../share/vexamo beside its own folder.
set(VEXAMO_SHARE ${CMAKE_INSTALL_DATADIR}/vexamo)

# The libraries are all in the system's places: an installed program needs no search path of
# its own (the toolkit's project set-up would give it one).
set_target_properties(vexamo PROPERTIES INSTALL_RPATH "")
install(TARGETS vexamo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY data/demo/ DESTINATION ${VEXAMO_SHARE}/demo)
install(FILES data/help/Vexamo.html DESTINATION ${VEXAMO_SHARE}/help)
install(FILES "data/Vexamo fondo.jpg" DESTINATION ${VEXAMO_SHARE})
install(FILES ${VEXAMO_PACKAGING}/vexamo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VEXAMO_PACKAGING}/vexamo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME vexamo.xml)
install(FILES ${VEXAMO_PACKAGING}/es.vexamo.Vexamo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VEXAMO_PACKAGING}/vexamo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${VEXAMO_PACKAGING}/icons/vexamo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vexamo.png)
endforeach()

# The manual page and the package's change log, compressed as Debian wants them (-n: no name
# or time stamp inside, so the same text gives the same bytes).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VEXAMO_PACKAGING}/vexamo.1 ${VEXAMO_PACKAGING}/changelog)
execute_process(COMMAND gzip -9nc ${VEXAMO_PACKAGING}/vexamo.1
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/vexamo.1.gz COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nc ${VEXAMO_PACKAGING}/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/vexamo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VEXAMO_PACKAGING}/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexamo)
install(FILES ${VEXAMO_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME vexamo)

set(CPACK_PACKAGE_NAME vexamo)
set(CPACK_PACKAGE_VENDOR "Vexamo")
set(CPACK_PACKAGE_CONTACT "Vexamo <equipo@vexamo.es>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vexamo.es/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Entrenador de exámenes tipo test")
# One line per line of the package's long description: Debian wants them within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Saca tests al azar de un banco de preguntas organizado en \
materias y tipos de\nexamen, los corrige y guarda el historial de cada usuario.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first package of this version: vexamo_<version>-1_<arch>.deb, with its change log in
# packaging/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Spanish texts of the toolkit's own buttons and dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fonts-comic-neue)
include(CPack)

# Builds the package, unpacks it and checks what a desktop makes of it. Slow (it strips and
# packs the program): select it with "ctest -L package", leave it out with "-LE package".
add_test(NAME package_deb
         COMMAND ${VEXAMO_PACKAGING}/PackageTest.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
# lintian missing: the test says so and counts as skipped.
set_tests_properties(package_deb PROPERTIES LABELS "package;external" TIMEOUT 600 RUN_SERIAL ON
                     SKIP_RETURN_CODE 77)
