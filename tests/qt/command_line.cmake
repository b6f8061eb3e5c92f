# pendlik's command line, run as a shell would run it, without a display:
#   cmake -DPENDLIK=<binary> -DVERSION=<version> -P command_line.cmake
# Each case: arguments ("none" for none) | DISPLAY to set ("-" for none) | exit code | stdout regex | stderr regex.
# (The semicolon, a list separator to CMake, matched as any character.)
set(no_display "^pendlik: no display. run it from a desktop session\n$")
set(cases
    "--version|-|0|^pendlik ${VERSION}\n$|^$"
    "-v|-|0|^pendlik ${VERSION}\n$|^$"
    "--help|-|0|Usage: pendlik .*--version|^$"
    # Qt's --help-all is not one of the program's options: it is refused, not taken for a start.
    "--help-all|-|2|^$|^pendlik: Unknown option 'help-all'.*Usage: pendlik "
    # A style sheet that is not a file of a sensible size is refused before Qt reads it.
    "-stylesheet /dev/zero|-|2|^$|^pendlik: -stylesheet /dev/zero: not a style sheet file"
    "-stylesheet=/nonexistent|-|2|^$|^pendlik: -stylesheet /nonexistent: not a style sheet file"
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

# The help lists no --help-all.
execute_process(COMMAND ${PENDLIK} --help OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 30)
if(out MATCHES "help-all")
    message(SEND_ERROR "pendlik --help lists --help-all:\n${out}")
endif()
# An answer that cannot be written is a failure, with a word on the standard error output.
foreach(args --help --version)
    execute_process(COMMAND ${PENDLIK} ${args} OUTPUT_FILE /dev/full RESULT_VARIABLE rc
                    ERROR_VARIABLE err TIMEOUT 30)
    if(NOT rc STREQUAL "1" OR NOT err MATCHES "^pendlik: cannot write to the standard output")
        message(SEND_ERROR "pendlik ${args} into /dev/full: exit ${rc}, stderr [${err}]")
    else()
        message(STATUS "pendlik ${args} into /dev/full: exit ${rc}")
    endif()
endforeach()
# A user with no home folder (no HOME, no entry in the password database) gets a word, and no
# files in the root folder; with both XDG folders given the start goes on (to the display here).
# Only root can become a user the system does not know.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
    set(stranger setpriv --reuid=54321 --regid=54321 --clear-groups
                 ${CMAKE_COMMAND} -E env --unset=HOME --unset=DISPLAY --unset=WAYLAND_DISPLAY)
    foreach(case "no XDG folders|1|^pendlik: no home folder for the game's files"
                 "both XDG folders|1|${no_display}")
        string(REPLACE "|" ";" fields "${case}")
        list(GET fields 0 what)
        list(GET fields 1 code)
        list(GET fields 2 err_regex)
        set(folders --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME)
        if(what STREQUAL "both XDG folders")
            set(folders XDG_CONFIG_HOME=/nonexistent/c XDG_DATA_HOME=/nonexistent/d)
        endif()
        execute_process(COMMAND ${stranger} ${folders} ${PENDLIK} WORKING_DIRECTORY /
                        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
        if(NOT rc STREQUAL code OR NOT err MATCHES "${err_regex}")
            message(SEND_ERROR "pendlik as a user with no home, ${what}: exit ${rc}, "
                               "expected ${code}\nstderr: [${err}]")
        else()
            message(STATUS "pendlik as a user with no home, ${what}: exit ${rc}")
        endif()
    endforeach()
endif()
