# Builds Pendlik.exe a second time, in the folder AGAIN from the sources in SOURCE, and checks
# that it is the same file as EXE: no link time, build folder or date inside.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${AGAIN} -G Ninja
                        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
                        -DBUILD_TESTING=OFF
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring ${AGAIN} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${AGAIN} --target Pendlik RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building ${AGAIN} failed")
endif()
file(SHA256 ${EXE} first)
file(SHA256 ${AGAIN}/Pendlik.exe second)
# The PE header's link time: four bytes, eight after the "PE\0\0" signature.
file(READ ${EXE} offset OFFSET 60 LIMIT 4 HEX)
string(SUBSTRING "${offset}" 0 2 b0)
string(SUBSTRING "${offset}" 2 2 b1)
math(EXPR at "0x${b1}${b0} + 8")
file(READ ${EXE} stamp OFFSET ${at} LIMIT 4 HEX)
message(STATUS "${EXE}: ${first}, link time 0x${stamp}")
message(STATUS "${AGAIN}/Pendlik.exe: ${second}")
if(NOT first STREQUAL second)
    message(FATAL_ERROR "two builds of Pendlik.exe differ")
endif()
if(NOT stamp STREQUAL "00000000")
    message(FATAL_ERROR "Pendlik.exe carries a link time (0x${stamp})")
endif()
