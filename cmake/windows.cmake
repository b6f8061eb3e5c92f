# The Windows program: a thin layer over Win32 wiring the core to windows.
enable_language(RC)

# The oldest Windows the program runs on (7 SP1, as its manifest says), as a version number: the
# functions of newer ones are taken at run time, and the tests check its imports against it.
set(PENDLIK_OLDEST_WINDOWS 6.1)

# Tests built here run under Wine, in a prefix under the build folder unless WINEPREFIX is set.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix)

# Everything but the entry, so the Win32 tests can link it too.
add_library(pendlik_win STATIC
    src/win32/app.cpp
    src/win32/form.cpp
    src/win32/timer.cpp
    src/win32/game_window.cpp
    src/win32/program.cpp
    src/win32/settings_file.cpp
    src/win32/file_place.cpp
    src/win32/settings_dialog.cpp
    src/win32/named_lock.cpp
    src/win32/registry_store.cpp
    src/win32/table_window.cpp
    src/win32/name_dialog.cpp
    src/win32/help_window.cpp
    src/win32/link_label.cpp
)
target_compile_definitions(pendlik_win PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                              _WIN32_WINNT=0x0A00)
target_link_libraries(pendlik_win PUBLIC pendlik_core comctl32 gdi32 user32 advapi32)

# The version comes from the project, into the resource file and the manifest.
configure_file(src/win32/pendlik.rc.in ${CMAKE_CURRENT_BINARY_DIR}/pendlik.rc @ONLY)
configure_file(src/win32/pendlik.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/pendlik.manifest @ONLY)
configure_file(packaging/windows/CTIMNE.txt.in ${CMAKE_CURRENT_BINARY_DIR}/CTIMNE.txt @ONLY)

add_executable(Pendlik WIN32 src/win32/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/pendlik.rc)
target_link_libraries(Pendlik PRIVATE pendlik_win)
# No link time in the header: two builds of one commit give the same bytes.
target_link_options(Pendlik PRIVATE -municode -static -s -Wl,--no-insert-timestamp)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/pendlik.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/assets/pendlik.ico;${CMAKE_SOURCE_DIR}/assets/help.bmp;${CMAKE_CURRENT_BINARY_DIR}/pendlik.manifest")
target_include_directories(Pendlik PRIVATE assets ${CMAKE_CURRENT_BINARY_DIR})

# The release a Windows player downloads: Pendlik.exe, a short read-me and the licence in a zip,
# build/win32/Pendlik-<version>-win64.zip from `cmake --build --preset win32 --target package`.
install(TARGETS Pendlik RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CTIMNE.txt DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Pendlik)
set(CPACK_PACKAGE_VERSION "${PENDLIK_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "Pendlik-${PENDLIK_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
include(CPack)

# The zip holds what a player needs and nothing else.
add_test(NAME package_builds COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target package)
set_tests_properties(package_builds PROPERTIES FIXTURES_SETUP release_zip)
add_test(NAME package_contents
         COMMAND ${CMAKE_COMMAND} -DZIP=${CMAKE_BINARY_DIR}/Pendlik-${PENDLIK_VERSION}-win64.zip
                 -DEXPECTED=Pendlik.exe,CTIMNE.txt,LICENSE.txt -P ${CMAKE_SOURCE_DIR}/cmake/check_zip.cmake)
set_tests_properties(package_contents PROPERTIES FIXTURES_REQUIRED release_zip)

if(PENDLIK_TESTS)
    # Pendlik.exe built again in another folder is the same, byte for byte.
    add_test(NAME exe_reproducible
             COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DAGAIN=${CMAKE_BINARY_DIR}/again
                     -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DEXE=$<TARGET_FILE:Pendlik>
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_reproducible.cmake)
    set_tests_properties(exe_reproducible PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
    # It starts on the oldest Windows it supports: it imports nothing newer.
    add_test(NAME exe_imports
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:Pendlik>
                     -DFUNCTIONS=${PROJECT_SOURCE_DIR}/packaging/windows/system-functions.txt
                     -DOLDEST=${PENDLIK_OLDEST_WINDOWS}
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_imports.cmake)
    # Its icon, from 16 to 256 pixels, is inside it.
    add_test(NAME exe_icon
             COMMAND ${CMAKE_COMMAND} -DICO=${PROJECT_SOURCE_DIR}/assets/pendlik.ico
                     -DEXE=$<TARGET_FILE:Pendlik> -P ${PROJECT_SOURCE_DIR}/cmake/check_icon.cmake)
endif()
