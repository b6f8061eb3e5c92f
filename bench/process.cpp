/*
 * Starts a child with fork and execvp, its output going to a log in its folder, and later kills
 * and reaps it before deleting that folder. Also collects what a shell command writes to standard
 * output.
 */
#include "process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace bench {

namespace fs = std::filesystem;

fs::path makeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pendlik-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

Process::Process(const std::vector<std::string>& argv, fs::path folder,
                 const std::vector<std::pair<std::string, std::string>>& environment)
    : folder_(std::move(folder)) {
    const std::string log = (folder_ / "output.log").string();
    std::vector<char*> args;
    for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    // Read before fork, so times measured from it include fork and exec.
    started_ = e2e::Clock::now();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(folder_.c_str()) != 0) _exit(127);
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(log.c_str(), "w", stdout) ||
            dup2(fileno(stdout), STDERR_FILENO) < 0) {
            _exit(127);
        }
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
}

Process::~Process() {
    kill();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void Process::kill() {
    // kill with -1 would signal every process it may; the guard also makes a second call harmless.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    // Empty too when popen failed.
    return out;
}

}  // namespace bench
