# Installing pendlik where a Linux desktop finds it, and its Debian package (cpack -G DEB).
include(GNUInstallDirs)
set(pack ${PROJECT_SOURCE_DIR}/packaging/linux)

# The metainfo, the copyright file and the changelog with the game's id and addresses
# (CMakeLists.txt sets them).
set(metainfo_file ${CMAKE_CURRENT_BINARY_DIR}/${PENDLIK_APP_ID}.metainfo.xml)
configure_file(${pack}/pendlik.metainfo.xml.in ${metainfo_file} @ONLY)
configure_file(${pack}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
configure_file(${pack}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)

# The changelog's latest entry and the metainfo's latest release name the project's version.
file(STRINGS ${CMAKE_CURRENT_BINARY_DIR}/changelog latest LIMIT_COUNT 1)
file(READ ${metainfo_file} metainfo)
string(REGEX MATCH "<release version=\"[^\"]*\"" release "${metainfo}")
if(NOT latest MATCHES "^pendlik \\(${PENDLIK_VERSION}\\) " OR
   NOT release STREQUAL "<release version=\"${PENDLIK_VERSION}\"")
    message(FATAL_ERROR "packaging/linux: changelog and metainfo must begin with version ${PENDLIK_VERSION}")
endif()

# The manual page and the changelog, compressed as Debian wants them: the most, no name or date.
configure_file(${pack}/pendlik.6 ${CMAKE_CURRENT_BINARY_DIR}/pendlik.6 @ONLY)
find_program(GZIP gzip REQUIRED)
foreach(input ${CMAKE_CURRENT_BINARY_DIR}/pendlik.6 ${CMAKE_CURRENT_BINARY_DIR}/changelog)
    get_filename_component(name ${input} NAME)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
                       COMMAND ${GZIP} -9n -c ${input} > ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
                       DEPENDS ${input} VERBATIM)
endforeach()
add_custom_target(pendlik_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pendlik.6.gz
                                           ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)

install(TARGETS pendlik RUNTIME DESTINATION games)
install(FILES ${PROJECT_SOURCE_DIR}/assets/pendlik.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${PENDLIK_APP_ID}.desktop)
install(FILES ${metainfo_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${size}x${size}/apps/pendlik.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/scalable/apps/pendlik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pendlik.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pendlik)

if(BUILD_TESTING)
    # The icons and the help picture are what tools/make_art.py draws.
    find_program(PYTHON3 python3 REQUIRED)
    add_test(NAME art_is_current
             COMMAND ${CMAKE_COMMAND} -DPYTHON=${PYTHON3} -DSOURCE=${PROJECT_SOURCE_DIR}
                     -DOUT=${CMAKE_CURRENT_BINARY_DIR}/art -P ${PROJECT_SOURCE_DIR}/cmake/check_art.cmake)
    set_tests_properties(art_is_current PROPERTIES LABELS unit TIMEOUT 120)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pendlik)
set(CPACK_PACKAGE_VERSION ${PENDLIK_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reaction game: press Enter when the runner covers the middle")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Pendlik is a small reaction game with a Czech user interface, played on a
borderless strip of 21 cells. Two red squares count down the start of each
round; then a blue runner bounces between the ends of the strip. Press Enter
when it covers the red target in the middle.
.
Each hit scores and makes the next round faster; after twenty rounds the
runner starts skipping cells, through fifteen series in all. Green bonus
rounds are worth two points, and the ten best games are kept in a table.]=])
set(CPACK_PACKAGE_CONTACT "The Pendlik authors <${PENDLIK_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PENDLIK_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages from the binary itself; beside them, what Qt loads at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
