// Windows programs run by the benchmarks under Wine, in the prefix of $WINEPREFIX.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace bench {

// Runs a copy of `exe` under Wine from a fresh folder; the Unix process started becomes the
// Wine process running the program.
std::unique_ptr<Process> startUnderWine(
    const std::filesystem::path& exe,
    const std::vector<std::pair<std::string, std::string>>& environment = {});

// The wineserver of $WINEPREFIX, or -1.
pid_t wineserverPid();

// As "wine-8.0 (Debian 8.0~repack-4)".
std::string wineVersion();

}  // namespace bench
