// A program started by the benchmarks in a fresh folder of its own, killed and its folder
// removed at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "screen.h"

namespace bench {

// A new empty folder under the system's temporary folder.
std::filesystem::path makeTempFolder();

class Process {
public:
    // Runs `argv` (its first word looked up in PATH) with `folder` as its working folder and
    // `environment` added to this one's; its output goes to `folder`/output.log. Takes the
    // folder over: it is removed with the process.
    Process(const std::vector<std::string>& argv, std::filesystem::path folder,
            const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& folder() const { return folder_; }
    e2e::Clock::time_point started() const { return started_; }
    void kill();

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    e2e::Clock::time_point started_;
};

// Runs a shell command and returns what it printed, without the trailing line break.
std::string output(const std::string& command);

}  // namespace bench
