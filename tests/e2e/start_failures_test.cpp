// Which of Wine's outputs count as a start that Wine failed, the only failure a test may make
// again: Wine's loader or server giving up before the program ran, never the program's own
// crash or a prefix that cannot work.
#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

struct Case {
    const char* name;
    const char* output;
    bool failedToStart;
};
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class WineStartFailure : public ::testing::TestWithParam<Case> {};

TEST_P(WineStartFailure, IsToldFromTheProgramsOwnFailures) {
    EXPECT_EQ(wineFailedToStart(GetParam().output), GetParam().failedToStart) << GetParam().output;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WineStartFailure,
    ::testing::Values(
        // The loader or the server gave up.
        Case{"KernelNotLoaded", "wine: could not load kernel32.dll, status c0000135\n", true},
        Case{"StartExeNotStarted",
             "wine: failed to start L\"C:\\\\windows\\\\system32\\\\start.exe\"\n", true},
        Case{"ServerConnectionLost", "wine client error:0: write: Bad file descriptor\n", true},
        Case{"ServerNotExecuted", "could not exec wineserver\n", true},
        // Debian's notice about 32-bit Wine comes before every start, failed or not.
        Case{"AfterDebiansNotice",
             "it looks like wine32 is missing, you should install it.\nmultiarch needs to be "
             "enabled first.  as root, please\nwine: could not load ntdll.so: not found\n",
             true},
        Case{"DebiansNoticeAlone", "it looks like wine32 is missing, you should install it.\n",
             false},
        Case{"Nothing", "", false},
        // The program's own crash, and a prefix that can never work, fail their test.
        Case{"PageFault",
             "wine: Unhandled page fault on read access to 0000000000000000 at address "
             "000000014000150A (thread 0024), starting debugger...\n",
             false},
        Case{"UnimplementedFunction",
             "wine: Call from 00006FFFFFC2A9F8 to unimplemented function "
             "user32.dll.GetPointerType, aborting\n",
             false},
        Case{"NoWorkingFolder", "wine: chdir to /nowhere : No such file or directory\n", false},
        Case{"PrefixNotAFolder", "wine: cannot use directory /srv/prefix : Not a directory\n",
             false},
        // Only a whole line says so, not a quote of one inside the program's output.
        Case{"QuotedInTheProgramsOutput",
             "probe\nerror\tsaw 'wine: could not load kernel32.dll' in a file\n", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
