/*
 * Runs Windows programs under Wine and finds the wineserver of a prefix by searching /proc. The
 * search reads WINEPREFIX from this process's own environment, not from the pairs given to
 * startUnderWine.
 */
#include "wine.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace fs = std::filesystem;

std::unique_ptr<Process> startUnderWine(
    const fs::path& exe, const std::vector<std::pair<std::string, std::string>>& environment) {
    if (!fs::exists(exe)) throw std::runtime_error("no " + exe.string() + " (build it first)");
    fs::path folder = makeTempFolder();
    const std::string name = exe.filename().string();
    fs::copy_file(exe, folder / name);
    return std::make_unique<Process>(std::vector<std::string>{"wine", name}, std::move(folder),
                                     environment);
}

// The wineserver works in a folder named after the prefix's device and inode.
pid_t wineserverPid() {
    struct stat prefix {};
    const char* dir = std::getenv("WINEPREFIX");
    // There is no fall back to Wine's default prefix: unset or unreadable gives -1.
    if (!dir || stat(dir, &prefix) != 0) return -1;
    char name[64];
    // Both numbers are in hex without 0x: device 0x801 and inode 0x1234 give "/server-801-1234".
    // The leading slash makes the match below cover the whole last folder name.
    std::snprintf(name, sizeof name, "/server-%llx-%llx",
                  static_cast<unsigned long long>(prefix.st_dev),
                  static_cast<unsigned long long>(prefix.st_ino));
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("wineserver", 0) != 0) continue;
        // This fails for a process that has ended or may not be inspected, which is then skipped;
        // success clears the error.
        const std::string cwd = fs::read_symlink(entry.path() / "cwd", error).string();
        // The size check keeps the subtraction from wrapping.
        if (!error && cwd.size() >= std::strlen(name) &&
            cwd.compare(cwd.size() - std::strlen(name), std::string::npos, name) == 0) {
            return std::stoi(pid);
        }
    }
    return -1;
}

std::string wineVersion() {
    return output("wine --version 2>/dev/null");
}

}  // namespace bench
