// End-to-end harness: X11 screen access, probe.exe calls and the game process.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

fs::path win32BuildDir() {
    // An empty variable counts as unset, so the built-in directory is used then as well.
    if (const char* dir = std::getenv("PENDLIK_WIN32_DIR"); dir && *dir) return dir;
    return PENDLIK_WIN32_BUILD_DIR;
}

fs::path probeExe() {
    return win32BuildDir() / "tests/support/wine/probe/probe.exe";
}

std::string winePath(const fs::path& path) {
    // The path is made absolute from the current directory and ".." is resolved in the text alone:
    // with /home/a current, "b/../c.txt" becomes Z:\home\a\c.txt. The file need not exist.
    std::string out = "Z:" + fs::absolute(path).lexically_normal().string();
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

bool wineFailedToStart(const std::string& wineOutput) {
    // The patterns are read on the first call and kept for the run. If the file cannot be read,
    // the exception leaves the variable uninitialised and the next call tries again.
    static const std::vector<std::regex> failures = [] {
        std::ifstream in(PENDLIK_WINE_START_FAILURES);
        if (!in) throw std::runtime_error("cannot read " PENDLIK_WINE_START_FAILURES);
        std::vector<std::regex> out;
        std::string line;
        while (std::getline(in, line)) {
            // A blank line must not become a pattern: an empty expression would match any output
            // and make every failure look like a failed start.
            if (!line.empty() && line[0] != '#') out.emplace_back(line, std::regex::extended);
        }
        return out;
    }();
    std::istringstream lines(wineOutput);
    std::string line;
    while (std::getline(lines, line)) {
        for (const auto& failure : failures) {
            // A pattern may match anywhere in the line, so it needs no allowance for prefixes that
            // Wine puts before the message.
            if (std::regex_search(line, failure)) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// probe.exe

namespace {

// Keeps empty fields, so positions stay fixed: "a\t\tb" gives "a", "" and "b", and an empty line
// gives one empty field. The callers' checks on the number of fields rely on this.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        // For the last field `tab` is npos; the huge length that results is cut by substr to the
        // rest of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        switch (c) {
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 'x':
                // Takes two hex digits as one byte, so "\x41" gives "A". A character of several
                // UTF-8 bytes needs one such escape for each byte; stoi throws if no hex digit
                // follows.
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                // Stops on the second digit; the loop's own increment then steps past it.
                i += 2;
                break;
            default:
                // Covers the escaped backslash: two backslashes in the text give one.
                out += c;
        }
    }
    return out;
}

Rect rectFrom(const std::vector<std::string>& fields, size_t first) {
    // Reads four fields from `first` on without a bounds check, so callers compare the field count
    // with the exact number they expect beforehand.
    return {std::stoi(fields[first]), std::stoi(fields[first + 1]), std::stoi(fields[first + 2]),
            std::stoi(fields[first + 3])};
}

RegValue valueFrom(const std::vector<std::string>& fields) {
    if (fields.size() != 4) throw std::runtime_error("bad value line from probe");
    // Only the two string types carry escapes in their data; the data of other types is passed on
    // as printed. The name is unescaped for each type.
    return {unescape(fields[1]), fields[2],
            fields[2] == "sz" || fields[2] == "expand_sz" ? unescape(fields[3]) : fields[3]};
}

// What a program printed, and how it ended.
struct Captured {
    std::string out, err;
    int status = 0;
};

// In a forked child: runs the program, or ends with status 127 and a line on its error output.
// Only what is safe between fork and exec.
[[noreturn]] void execOrExit(std::vector<char*>& args) {
    // execvp returns only when it failed, so the lines below are the failure path.
    execvp(args[0], args.data());
    static const char kWhy[] = "the test could not execute the program\n";
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time in the child.
    if (write(STDERR_FILENO, kWhy, sizeof kWhy - 1) < 0) _exit(127);
    _exit(127);
}

// How a waited-for process ended, in words.
std::string howItEnded(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Runs `argv` with its standard output and error captured.
Captured capture(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    // The error output goes to a file: Wine may print much there, and reading one pipe to its end
    // while the other fills would stall both sides.
    char errName[] = "/tmp/pendlik-probe-err.XXXXXX";
    int errFd = mkstemp(errName);
    if (errFd < 0) throw std::runtime_error("mkstemp failed");
    // The name goes at once, but the file lives on while a descriptor is open, so nothing is left
    // in /tmp however the test ends.
    unlink(errName);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        close(errFd);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execOrExit(args);
    }
    // The parent must drop its own writing end, or the read loop below would never see the end of
    // the output.
    close(pipeFds[1]);
    Captured result;
    char buffer[4096];
    ssize_t got;
    // A read broken off by a signal gives -1 with EINTR and is tried again; 0 means that every
    // writing end is closed.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) result.out.append(buffer, got);
    }
    close(pipeFds[0]);
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit.
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    // Parent and child share one file offset, which the child's writing moved to the end, so it is
    // set back before reading.
    lseek(errFd, 0, SEEK_SET);
    while ((got = read(errFd, buffer, sizeof buffer)) > 0) result.err.append(buffer, got);
    close(errFd);
    return result;
}

}  // namespace

namespace probe {

// Expects the line "probe", then the answer lines, then "ok". Only the answer lines are returned;
// an "error" line, a missing "ok" or a nonzero exit throws.
std::vector<std::string> run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"wine", probeExe().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Now and then Wine fails to start a process at all. A probe that never printed its first
    // line has done nothing yet, so such a start is made again; one that started is never
    // repeated.
    Captured result;
    for (int start = 1; start <= kWineStarts; ++start) {
        result = capture(argv);
        // Both conditions are needed for another start: no first line from the probe and a known
        // Wine failure in the error output. After the last start the failed result falls through
        // to the checks below.
        if (result.out.rfind("probe\n", 0) == 0 || !wineFailedToStart(result.err)) break;
        std::cerr << "Wine failed to start probe.exe (start " << start << " of " << kWineStarts
                  << ")\n";
    }
    std::istringstream out(result.out);
    std::vector<std::string> lines;
    std::string line;
    bool started = false, ok = false;
    while (std::getline(out, line)) {
        if (!started) {
            // Lines before the "probe" line are dropped, so noise ahead of it does not reach the
            // caller.
            started = line == "probe";
        } else if (line == "ok") {
            ok = true;
        } else if (line.rfind("error\t", 0) == 0) {
            // 6 is the length of "error" and its tab; the rest is the probe's own message.
            throw std::runtime_error("probe: " + line.substr(6));
        } else {
            lines.push_back(line);
        }
    }
    // "ok" alone is not enough, as the process may still die after printing it. WIFEXITED is
    // tested first because WEXITSTATUS means nothing for a process killed by a signal.
    if (!ok || !WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0) {
        throw std::runtime_error(
            std::string(started ? "probe did not finish" : "probe did not start") +
            " (is probe.exe built and WINEPREFIX set?), " + howItEnded(result.status) +
            "\nWine's last words:\n" +
            result.err.substr(result.err.size() > 2000 ? result.err.size() - 2000 : 0));
    }
    return lines;
}

std::vector<WinWindow> windows() {
    std::vector<WinWindow> out;
    for (const auto& line : run({"windows"})) {
        auto f = splitTabs(line);
        // Fields: 0 the tag, 1 handle, 2 process id, 3 visible, 4-7 window rectangle, 8-11 client
        // rectangle, 12 owner, 13 enabled, 14 style, 15 extended style, 16 class, 17 title. The
        // initialiser below follows the order of WinWindow instead, so class and title are taken
        // before owner; a change to either order must be matched there.
        if (f.size() != 18 || f[0] != "window") throw std::runtime_error("bad window line");
        out.push_back({std::stoull(f[1], nullptr, 16), static_cast<unsigned>(std::stoul(f[2])),
                       f[3] == "1", rectFrom(f, 4), rectFrom(f, 8), unescape(f[16]),
                       unescape(f[17]), std::stoull(f[12], nullptr, 16), f[13] == "1",
                       std::stoul(f[14], nullptr, 16), std::stoul(f[15], nullptr, 16)});
    }
    return out;
}

std::vector<WinChild> children(unsigned long long hwnd) {
    std::vector<WinChild> out;
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx", hwnd);
    for (const auto& line : run({"children", handle})) {
        auto f = splitTabs(line);
        // Fields: 0 the tag, 1 handle, 2 parent, 3 id, 4 visible, 5 enabled, 6 focused, 7-10
        // rectangle, 11 class, 12 text. Handles are hexadecimal, the id is decimal.
        if (f.size() != 13 || f[0] != "child") throw std::runtime_error("bad child line");
        out.push_back({std::stoull(f[1], nullptr, 16), std::stoull(f[2], nullptr, 16),
                       std::stoi(f[3]), f[4] == "1", f[5] == "1", f[6] == "1", rectFrom(f, 7),
                       unescape(f[11]), unescape(f[12])});
    }
    return out;
}

EditView edit(unsigned long long hwnd) {
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx", hwnd);
    auto lines = run({"edit", handle});
    // Any number of lines other than one becomes an empty field list, which the check below
    // rejects like a malformed line.
    auto f = lines.size() == 1 ? splitTabs(lines[0]) : std::vector<std::string>{};
    if (f.size() != 7 || f[0] != "edit") throw std::runtime_error("bad edit line");
    return {f[1] == "1",     std::stoi(f[2]), std::stoi(f[3]),
            std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6])};
}

// Takes the process id that WinWindow carries, not the Unix one that GameProcess holds.
void terminate(unsigned pid) {
    run({"terminate", std::to_string(pid)});
}

// Inside this namespace the name hides the POSIX close(), which would have to be called as ::close
// here.
void close(unsigned long long hwnd) {
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx", hwnd);
    run({"close", handle});
}

void postChar(unsigned long long hwnd, char16_t code) {
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx", hwnd);
    // The code goes over as a decimal number: U+00E9 is sent as "233". One call carries one UTF-16
    // unit, so a character outside the basic plane does not fit in it.
    run({"post-char", handle, std::to_string(static_cast<unsigned>(code))});
}

std::optional<RegValue> regGet(const std::string& key, const std::string& name) {
    auto lines = run({"reg-get", key, name});
    if (lines.size() != 1) throw std::runtime_error("bad reg-get answer");
    // A missing value is an ordinary answer and gives nullopt; a failure of the probe itself
    // throws from run().
    if (lines[0] == "missing") return std::nullopt;
    return valueFrom(splitTabs(lines[0]));
}

std::vector<RegValue> regList(const std::string& key) {
    std::vector<RegValue> out;
    for (const auto& line : run({"reg-list", key})) {
        // A missing key and a key without values both give an empty list; regKeyExists tells them
        // apart.
        if (line != "missing") out.push_back(valueFrom(splitTabs(line)));
    }
    return out;
}

bool regKeyExists(const std::string& key) {
    auto lines = run({"reg-list", key});
    // No lines at all means that the key is there but holds no values.
    return lines.empty() || lines[0] != "missing";
}

void regSet(const std::string& key, const std::string& name, const std::string& type,
            const std::string& data) {
    run({"reg-set", key, name, type, data});
}

void regSetRepeated(const std::string& key, const std::string& name, const std::string& text,
                    unsigned count) {
    run({"reg-set-repeat", key, name, text, std::to_string(count)});
}

void regDeleteValue(const std::string& key, const std::string& name) {
    run({"reg-delete-value", key, name});
}

void regDeleteKey(const std::string& key) {
    run({"reg-delete-key", key});
}

}  // namespace probe

// Goes through capture() directly, so unlike probe::run it neither starts again after a Wine
// failure nor checks the exit status. Without a "gui" line the counts stay at -1.
GuiCounts guiCounts(unsigned windowsPid) {
    GuiCounts counts;
    const Captured result =
        capture({"wine", (win32BuildDir() / "bench/win32/guiprobe.exe").string(),
                 std::to_string(windowsPid)});
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("gui\t", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        fields >> counts.gdiApi >> counts.userApi >> counts.gdiHandles >> counts.windows;
    }
    return counts;
}

std::optional<std::string> iniValue(const std::string& ini, const std::string& section,
                                    const std::string& key) {
    std::istringstream in(ini);
    std::string line, current;
    auto trim = [](std::string s) {
        const char* blanks = " \t\r\n";
        s.erase(0, s.find_first_not_of(blanks));
        // For a string of blanks only, the line above has erased everything; npos + 1 is then 0
        // and erasing from 0 is harmless.
        s.erase(s.find_last_not_of(blanks) + 1);
        return s;
    };
    auto lower = [](std::string s) {
        // The cast matters because tolower is undefined for negative values, which bytes above 127
        // have where char is signed.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // The name is trimmed inside the brackets too, so "[ Window ]" opens the section
            // "window".
            current = lower(trim(line.substr(1, line.size() - 2)));
        } else if (auto eq = line.find('='); eq != std::string::npos && current == lower(section)) {
            // Splits at the first "=", so "Width = a=b" gives the value "a=b". Names compare
            // without regard to case, the value keeps its own, and the first match wins.
            if (lower(trim(line.substr(0, eq))) == lower(key)) return trim(line.substr(eq + 1));
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// GameProcess

pid_t startLogged(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& log,
                  const std::vector<std::pair<std::string, std::string>>& env) {
    // Everything the child needs is made before the fork.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Set in the child alone, replacing a variable of the same name; the test's own
        // environment stays as it was.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // The folder is changed before the log is opened, so a relative `log` path counts from
        // `cwd`.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        // Each start empties the log. waitShown therefore saves the old text before it launches
        // again.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        // Both streams share one open file and so one offset; opening the log twice would let them
        // overwrite each other.
        dup2(out, STDERR_FILENO);
        execOrExit(args);
    }
    return pid;
}

GameProcess::GameProcess(const std::optional<std::string>& settings, const std::string& exeName) {
    const fs::path exe = win32BuildDir() / "Pendlik.exe";
    if (!fs::exists(exe)) throw std::runtime_error("no Pendlik.exe at " + exe.string());
    std::string pattern = (fs::temp_directory_path() / "pendlik-e2e-XXXXXX").string();
    // mkdtemp replaces the six X in place, so afterwards `pattern` holds the name of the folder it
    // made.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    fs::copy_file(exe, folder_ / exeName);
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before launch() below.
    if (settings) std::ofstream(settingsPath(), std::ios::binary) << *settings;
    exeName_ = exeName;
    launch();
}

void GameProcess::launch() {
    pid_ = startLogged({"wine", exeName_}, folder_, folder_ / "wine.log");
}

GameProcess::~GameProcess() {
    // The process is stopped first so that it is not still using the folder while it is removed.
    // The error code keeps a failed removal from throwing out of the destructor.
    kill();
    std::error_code ignored;
    if (!keep_) fs::remove_all(folder_, ignored);
}

std::optional<std::string> GameProcess::settings() const {
    std::ifstream in(settingsPath(), std::ios::binary);
    // nullopt means the file could not be opened; an empty file gives an empty string.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string GameProcess::log() const {
    std::ifstream in(folder_ / "wine.log", std::ios::binary);
    std::ostringstream text;
    text << earlierStarts_ << in.rdbuf();
    return text.str();
}

bool GameProcess::running() {
    if (pid_ <= 0) return false;
    // Collects the ended process and stores its raw wait status, which exitStatus() returns: it
    // has to be read with WIFEXITED and WEXITSTATUS. Clearing pid_ keeps later calls from waiting
    // on, or killing, a number the system may have given to another process.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool GameProcess::waitExit(std::chrono::milliseconds timeout) {
    return waitUntil([&] { return !running(); }, timeout, 20ms);
}

bool GameProcess::waitShown(const std::function<bool()>& shown, std::chrono::milliseconds timeout,
                            std::chrono::milliseconds poll) {
    // One deadline covers all starts: a restart gets only the time that is left, not a fresh
    // timeout.
    const auto end = Clock::now() + timeout;
    for (int start = 1;; ++start) {
        bool ended = false, isShown = false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        waitUntil(
            [&] {
                // The process is checked before the window, so `shown` is not called once the game
                // has ended.
                ended = !running();
                return ended || (isShown = shown());
            },
            std::max(left, 0ms), poll);
        if (isShown) return true;
        // Gives up when the time ran out with the game still running, or when the last permitted
        // start has ended.
        if (!ended || start == kWineStarts) return false;
        // Reads the file rather than log(), which also holds the earlier failed starts: their
        // messages would make a game that ended for another reason look like a Wine failure.
        std::ifstream in(folder_ / "wine.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!wineFailedToStart(text.str())) return false;
        std::cerr << "Wine failed to start " << exeName_ << " (start " << start << " of "
                  << kWineStarts << "), started again\n";
        // Must come before launch(), which truncates wine.log.
        earlierStarts_ += text.str() + "[Wine failed to start it; started again]\n";
        launch();
    }
}

void GameProcess::kill() {
    // Collects a process that has already ended, so the signal below goes only to one not yet
    // waited for.
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    // Blocks until the process is gone and records its status, leaving no zombie behind.
    waitpid(pid_, &status_, 0);
    pid_ = -1;
}

// ---------------------------------------------------------------------------------------------
// Windows and the strip

std::optional<WinWindow> waitForWindow(const std::string& className,
                                       std::chrono::milliseconds timeout,
                                       const std::optional<std::string>& title) {
    std::optional<WinWindow> found;
    waitUntil(
        [&] {
            for (const auto& window : probe::windows()) {
                // Hidden windows are passed over. As the list runs topmost first, the topmost
                // match is returned.
                if (window.visible && window.className == className &&
                    (!title || window.title == *title)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout, 50ms);
    return found;
}

bool waitWindowGone(const std::string& className, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            for (const auto& window : probe::windows()) {
                // A hidden window still counts as present here; waitWindowHidden is the one that
                // ignores it.
                if (window.className == className) return false;
            }
            return true;
        },
        timeout, 50ms);
}

bool waitWindowHidden(const std::string& className, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            for (const auto& window : probe::windows()) {
                // True also when the window does not exist or has not appeared yet, so a test
                // should first see it shown, for example with waitForWindow.
                if (window.visible && window.className == className) return false;
            }
            return true;
        },
        timeout, 50ms);
}

}  // namespace e2e
