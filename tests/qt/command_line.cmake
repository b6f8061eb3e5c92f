# pendlik's command line, run as a shell would run it, without a display:
#   cmake -DPENDLIK=<binary> -DVERSION=<version> -P command_line.cmake
# Each case: arguments ("none" for none) | DISPLAY to set ("-" for none) | exit code | stdout regex | stderr regex.
# (The semicolon, a list separator to CMake, matched as any character.)
set(no_display "^pendlik: no display. run it from a desktop session\n$")
set(cases
    "--version|-|0|^pendlik ${VERSION}\n$|^$"
    "-v|-|0|^pendlik ${VERSION}\n$|^$"
    "--help|-|0|Usage: pendlik .*--version|^$"
    "--bogus|-|2|^$|^pendlik: Unknown option 'bogus'.*Usage: pendlik "
    "stray|-|2|^$|^pendlik: unexpected argument 'stray'.*Usage: pendlik "
    "none|-|1|^$|${no_display}"
    # A display that does not answer: Qt's platform plugin fails, the program still ends plainly.
    "none|:987|1|^$|${no_display}")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 args)
    list(GET fields 1 display)
    list(GET fields 2 code)
    list(GET fields 3 out_regex)
    list(GET fields 4 err_regex)
    set(environment --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
    if(NOT display STREQUAL "-")
        list(APPEND environment DISPLAY=${display})
    endif()
    if(args STREQUAL "none")
        set(args "")
    endif()
    separate_arguments(args UNIX_COMMAND "${args}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${PENDLIK} ${args}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
    if(NOT rc STREQUAL code OR NOT out MATCHES "${out_regex}" OR NOT err MATCHES "${err_regex}")
        message(SEND_ERROR "pendlik ${args} (DISPLAY ${display}): exit ${rc}, expected ${code}\n"
                           "stdout: [${out}]\nstderr: [${err}]")
    else()
        message(STATUS "pendlik ${args} (DISPLAY ${display}): exit ${rc}")
    endif()
endforeach()
