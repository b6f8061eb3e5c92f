# The Windows program: a thin layer over Win32 wiring the core to windows.
enable_language(RC)

# Everything but the entry, so the Win32 tests can link it too.
add_library(pendlik_win STATIC
    src/ui/app.cpp
    src/ui/form.cpp
    src/window/game_window.cpp
    src/settings/settings_file.cpp
    src/settings/settings_dialog.cpp
    src/scores/registry_store.cpp
    src/scores/table_window.cpp
    src/scores/name_dialog.cpp
    src/help/help_window.cpp
    src/help/link_label.cpp
)
target_compile_definitions(pendlik_win PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                              _WIN32_WINNT=0x0A00)
target_link_libraries(pendlik_win PUBLIC pendlik_core comctl32 gdi32 user32 advapi32)

add_executable(Pendlik WIN32 src/window/main.cpp src/window/pendlik.rc)
target_link_libraries(Pendlik PRIVATE pendlik_win)
target_link_options(Pendlik PRIVATE -municode -static -s)
set_source_files_properties(src/window/pendlik.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/assets/pendlik.ico;${CMAKE_SOURCE_DIR}/assets/help.bmp;${CMAKE_SOURCE_DIR}/src/window/pendlik.manifest")
target_include_directories(Pendlik PRIVATE assets src/window)
