// The programs the random player plays: a running copy, its resources and stores, and how
// pendlik and Pendlik.exe are started, found and read.
#pragma once

#include <sys/file.h>

#include "common.h"

namespace chaos {

// ---------------------------------------------------------------------------------------------
// A copy of the program

struct Resources {
    double age = 0;  // seconds since the copy started
    long fds = -1, rssKb = -1;
    long long xResources = -1, gdiHandles = -1, windows = -1;
};

inline std::string describe(const Resources& r) {
    std::ostringstream out;
    out << "at " << measure::fixed(r.age / 60, 1) << " min: " << r.fds << " fds, " << r.rssKb / 1024
        << " MB resident, " << r.xResources << " X resources";
    if (r.gdiHandles >= 0 || r.windows >= 0)
        out << ", " << r.gdiHandles << " GDI handles, " << r.windows << " windows";
    return out.str();
}

class Copy {
public:
    Copy(const std::vector<std::string>& argv,
         const std::vector<std::pair<std::string, std::string>>& env, const fs::path& cwd,
         const fs::path& log)
        : log_(log), started_(Clock::now()) {
        pid_ = startLogged(argv, cwd, log, env);
    }
    ~Copy() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    pid_t pid() const { return pid_; }
    double age() const { return msBetween(started_, Clock::now()) / 1000; }
    bool running() {
        if (done_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
        return !done_;
    }
    int status() const { return status_; }
    void signal(int number) {
        if (running()) ::kill(pid_, number);
    }
    std::string log() const { return readFile(log_); }

    bool closeAsked = false;  // a close, SIGTERM or the end of the session was sent
    bool killed = false;      // SIGKILL sent
    bool terminated = false;  // TerminateProcess asked for (exit code 1)
    bool sawWindow = false;
    std::vector<Resources> samples;
    Clock::time_point lastSample{};

private:
    fs::path log_;
    Clock::time_point started_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool done_ = false;
};

// What the stores hold between runs, read from outside.
struct Stores {
    std::map<std::string, std::string> table;  // the twenty values present
    std::optional<std::string> settings;       // Pendlik.dat, when it exists
    std::vector<std::string> strays;           // files beside the stores that are not theirs
    std::string dump;                          // everything, for a report
};

// ---------------------------------------------------------------------------------------------
// The two programs

class Program {
public:
    virtual ~Program() = default;
    virtual std::string name() const = 0;
    virtual std::unique_ptr<Copy> start(int number) = 0;
    virtual Stores stores() = 0;
    virtual fs::path settingsPath() const = 0;
    // The end of the desktop session as this platform brings it to a copy.
    virtual void endSession(Copy& copy, std::vector<std::unique_ptr<Copy>>& copies,
                            Actions& actions) = 0;
    // Kills as the platform's task manager does; false when it is the same as SIGKILL.
    virtual bool terminate(std::vector<std::unique_ptr<Copy>>& copies, Actions& actions) = 0;
    virtual void sample(Copy& copy, Resources& r) = 0;
    // The table's store: removed, damaged, rewritten or blocked from outside.
    virtual void removeTable() = 0;
    virtual void setTableValue(const std::string& name, const std::string& value) = 0;
    virtual void deleteTableValue(const std::string& name) = 0;
    virtual bool blockTable(bool blocked) = 0;  // false where it cannot be blocked
    // A change from outside made in the program's own turn for the table, where the platform
    // lets another process take it, so that it never meets a save half-way; false when the
    // turn did not come.
    virtual bool inTableTurn(const std::function<void()>& change) {
        change();
        return true;
    }
    // What the name dialog's field holds, where the player can read it: keys typed just as the
    // dialog opened may have gone to another window, and the row saved is the field's text.
    virtual std::optional<std::string> nameField() { return std::nullopt; }
    // The rows the table window shows (name and score as shown), where the player can read
    // them: nothing where it cannot, or when more than one table window is open.
    virtual std::optional<std::vector<std::pair<std::string, std::string>>> shownTable() {
        return std::nullopt;
    }
    // Whether an exit status is one the program may end with after what was sent to it.
    virtual bool crashText(const std::string& log, std::string& found) const {
        for (const char* mark : {"Sanitizer", "runtime error:", "terminate called", "Aborted",
                                 "bad_alloc", "Segmentation", "Unhandled exception",
                                 "Unhandled page fault", "assertion", "ASSERT"}) {
            if (log.find(mark) != std::string::npos) {
                found = mark;
                return true;
            }
        }
        return false;
    }
};

// pendlik on an XDG home of the run's own.
class QtProgram : public Program {
public:
    explicit QtProgram(const fs::path& home) : home_(home) {
        fs::create_directories(home_ / "config/pendlik");
        fs::create_directories(home_ / "data/pendlik");
    }
    std::string name() const override { return "pendlik"; }
    std::unique_ptr<Copy> start(int number) override {
        return std::make_unique<Copy>(std::vector<std::string>{PENDLIK_BINARY},
                                      std::vector<std::pair<std::string, std::string>>{
                                          {"XDG_CONFIG_HOME", (home_ / "config").string()},
                                          {"XDG_DATA_HOME", (home_ / "data").string()},
                                          {"QT_QPA_PLATFORM", "xcb"}},
                                      home_,
                                      home_ / ("copy" + std::to_string(number % 2) + ".log"));
    }
    fs::path settingsPath() const override { return home_ / "config/pendlik/Pendlik.dat"; }
    fs::path tablePath() const { return home_ / "data/pendlik/table.ini"; }
    Stores stores() override {
        Stores s;
        std::error_code error;
        if (fs::is_regular_file(tablePath(), error)) {
            const std::string ini = readFile(tablePath());
            for (int k = 1; k <= pendlik::kRows; ++k) {
                for (const auto& key : {pendlik::nameValue(k), pendlik::scoreValue(k)}) {
                    const std::string name = pendlik::toUtf8(key);
                    if (auto value = iniValue(ini, "pendlik", name)) s.table[name] = *value;
                }
            }
            s.dump += "table.ini:\n" + ini + "\n";
        } else {
            s.dump += "table.ini: none\n";
        }
        if (fs::is_regular_file(settingsPath(), error)) {
            s.settings = readFile(settingsPath());
            s.dump += "Pendlik.dat:\n" + *s.settings + "\n";
        } else {
            s.dump += "Pendlik.dat: none\n";
        }
        for (const auto& folder : {home_ / "config/pendlik", home_ / "data/pendlik"}) {
            for (const auto& entry : fs::directory_iterator(folder, error)) {
                const std::string file = entry.path().filename().string();
                s.dump += "  " + (folder.parent_path().filename() / file).string() + "\n";
                // The lock files beside the stores stay, for the next copy's turn; a copy a save
                // killed mid-write left is pendlik's own by its name, and the next save clears it.
                const bool own = file.rfind(".Pendlik.dat.pendlik-save-", 0) == 0 ||
                                 file.rfind(".table.ini.pendlik-save-", 0) == 0;
                if (file != "Pendlik.dat" && file != "table.ini" && file != "Pendlik.dat.lock" &&
                    file != "table.ini.lock" && !own)
                    s.strays.push_back(file);
            }
        }
        return s;
    }
    void endSession(Copy& copy, std::vector<std::unique_ptr<Copy>>&, Actions& actions) override {
        actions.add("SIGHUP (the session ends) to " + std::to_string(copy.pid()));
        copy.closeAsked = true;
        copy.signal(SIGHUP);
    }
    bool terminate(std::vector<std::unique_ptr<Copy>>&, Actions&) override { return false; }
    void sample(Copy&, Resources&) override {}
    void removeTable() override {
        std::error_code ignored;
        fs::remove_all(tablePath(), ignored);
    }
    void setTableValue(const std::string& name, const std::string& value) override {
        std::istringstream in(readFile(tablePath()));
        std::string line, out;
        bool set = false;
        while (std::getline(in, line)) {
            if (line.rfind(name + "=", 0) == 0) {
                line = name + "=" + value;
                set = true;
            }
            out += line + "\n";
            if (!set && line == "[pendlik]") {
                out += name + "=" + value + "\n";
                set = true;
            }
        }
        if (!set) out += "[pendlik]\n" + name + "=" + value + "\n";
        writeFile(tablePath(), out);
    }
    void deleteTableValue(const std::string& name) override {
        std::istringstream in(readFile(tablePath()));
        std::string line, out;
        while (std::getline(in, line)) {
            if (line.rfind(name + "=", 0) != 0) out += line + "\n";
        }
        writeFile(tablePath(), out);
    }
    bool inTableTurn(const std::function<void()>& change) override {
        const int fd = ::open((home_ / "data/pendlik/table.ini.lock").c_str(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool turn = waitUntil([&] { return flock(fd, LOCK_EX | LOCK_NB) == 0; }, 5s, 10ms);
        if (turn) change();
        ::close(fd);
        return turn;
    }
    bool blockTable(bool blocked) override {
        // Permissions do not stop root: a folder where the file should be refuses every write.
        std::error_code ignored;
        if (blocked) {
            fs::remove_all(tablePath(), ignored);
            fs::create_directory(tablePath(), ignored);
        } else if (fs::is_directory(tablePath(), ignored)) {
            fs::remove_all(tablePath(), ignored);
        }
        return true;
    }

private:
    fs::path home_;
};

// Pendlik.exe in a folder of the run's own, its table in the prefix's registry.
class WineProgram : public Program {
public:
    explicit WineProgram(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_);
        fs::copy_file(win32BuildDir() / "Pendlik.exe", folder_ / "Pendlik.exe",
                      fs::copy_options::overwrite_existing);
        probe::regDeleteKey(kScoresKey);
        probe::regDeleteKey(kUserScoresKey);
    }
    std::string name() const override { return "Pendlik.exe"; }
    std::unique_ptr<Copy> start(int number) override {
        return std::make_unique<Copy>(
            std::vector<std::string>{"wine", "Pendlik.exe"},
            std::vector<std::pair<std::string, std::string>>{}, folder_,
            folder_.parent_path() / ("copy" + std::to_string(number % 2) + ".log"));
    }
    fs::path settingsPath() const override { return folder_ / "Pendlik.dat"; }
    Stores stores() override {
        Stores s;
        s.dump += "registry " + kScoresKey + ":\n";
        for (const auto& value : probe::regList(kScoresKey)) {
            s.table[value.name] = value.data;
            s.dump += "  " + value.name + " (" + value.type + ") = " + value.data + "\n";
        }
        for (const auto& value : probe::regList(kUserScoresKey))
            s.dump += "  HKCU " + value.name + " = " + value.data + "\n";
        std::error_code error;
        if (fs::is_regular_file(settingsPath(), error)) {
            s.settings = readFile(settingsPath());
            s.dump += "Pendlik.dat:\n" + *s.settings + "\n";
        } else {
            s.dump += "Pendlik.dat: none\n";
        }
        for (const auto& entry : fs::directory_iterator(folder_, error)) {
            const std::string file = entry.path().filename().string();
            s.dump += "  " + file + "\n";
            if (file != "Pendlik.dat" && file != "Pendlik.exe") s.strays.push_back(file);
        }
        return s;
    }
    // Every top-level window of the process, hidden ones too, is asked and told.
    void endSession(Copy& copy, std::vector<std::unique_ptr<Copy>>& copies,
                    Actions& actions) override {
        const auto windows = probe::windows();
        std::vector<unsigned> pids;
        for (const auto& w : windows)
            if (w.className == window_class::kGame && w.title == kGameCaption)
                pids.push_back(w.pid);
        if (pids.empty()) return;
        const unsigned pid = pids[static_cast<std::size_t>(copy.pid()) % pids.size()];
        actions.add("the session ends for Windows process " + std::to_string(pid));
        // Which Unix process it is cannot be told from here: each may close.
        for (auto& each : copies) each->closeAsked = true;
        for (const auto& w : windows) {
            if (w.pid != pid) continue;
            char handle[32];
            std::snprintf(handle, sizeof handle, "0x%llx", w.hwnd);
            try {
                probe::run({"end-session", handle});
            } catch (const std::exception&) {
                // The window went meanwhile.
            }
        }
    }
    bool terminate(std::vector<std::unique_ptr<Copy>>& copies, Actions& actions) override {
        for (const auto& w : probe::windows()) {
            if (w.className != window_class::kGame || w.title != kGameCaption) continue;
            actions.add("TerminateProcess on Windows process " + std::to_string(w.pid));
            // Which Unix process it is cannot be told from here: each may end with code 1.
            for (auto& copy : copies) copy->terminated = true;
            probe::terminate(w.pid);
            return true;
        }
        return false;
    }
    void sample(Copy& copy, Resources& r) override {
        for (const auto& w : probe::windows()) {
            if (w.className == window_class::kGame && w.title == kGameCaption) {
                const GuiCounts counts = guiCounts(w.pid);
                r.gdiHandles = counts.gdiHandles;
                r.windows = counts.windows;
                break;
            }
        }
        (void)copy;
    }
    void removeTable() override { probe::regDeleteKey(kScoresKey); }
    void setTableValue(const std::string& name, const std::string& value) override {
        probe::regSet(kScoresKey, name, "sz", value);
    }
    void deleteTableValue(const std::string& name) override {
        probe::regDeleteValue(kScoresKey, name);
    }
    bool blockTable(bool) override { return false; }
    std::optional<std::string> nameField() override {
        std::optional<std::string> text;
        int dialogs = 0;
        for (const auto& w : probe::windows()) {
            if (!w.visible || w.title != kNameCaption) continue;
            ++dialogs;
            for (const auto& child : probe::children(w.hwnd))
                if (child.className == "Edit") text = child.text;
        }
        // With a dialog in each of two copies, which one took the keys cannot be told.
        return dialogs == 1 ? text : std::nullopt;
    }

    // The labels at (64, 8 + 16k) and (184, 8 + 16k) of the table window's client area are
    // row k's name and score.
    std::optional<std::vector<std::pair<std::string, std::string>>> shownTable() override {
        std::optional<WinWindow> table;
        for (const auto& w : probe::windows()) {
            if (!w.visible || w.title != kTableCaption) continue;
            if (table) return std::nullopt;
            table = w;
        }
        if (!table) return std::nullopt;
        std::vector<std::pair<std::string, std::string>> rows(pendlik::kRows);
        for (const auto& child : probe::children(table->hwnd)) {
            const int x = child.rect.left - table->client.left;
            const int y = child.rect.top - table->client.top;
            const int k = (y - 8) / 16;
            if ((y - 8) % 16 != 0 || k < 1 || k > pendlik::kRows) continue;
            if (x == 64) rows[static_cast<std::size_t>(k - 1)].first = child.text;
            if (x == 184) rows[static_cast<std::size_t>(k - 1)].second = child.text;
        }
        return rows;
    }

private:
    fs::path folder_;
};

}  // namespace chaos
