// chaos: a random player for pendlik (native, Qt) and Pendlik.exe (under Wine), seeded and
// replayable. It mashes keys with and without modifiers and in auto-repeat bursts, clicks and
// drags on every window of the program, picks context-menu lines, types and pastes text into
// fields, plays a few rounds to earn a place in the table and names it, closes the program from
// outside (a close request, SIGTERM, the end of the desktop session), kills it at random moments
// (also just after the name is confirmed, while the table is saved), starts a second copy beside
// the first, and between runs damages, blocks, removes or rewrites the stores. It starts the
// program again whenever it has ended. The whole time it holds the program to its promises:
//
//   - no crash, abort or sanitizer report, and a clean exit only after a close was asked for;
//   - no hang: every copy answers a ping on its windows within the bound (2 s);
//   - no window left where it cannot be seen;
//   - nothing lost: a row counts as saved once the table has been shown after the name dialog,
//     and it stays until scores above it push it out; the table always decodes whole and the
//     settings file is never half-written, and nothing is left beside them;
//   - flat resources: file descriptors, X resources, memory (and GDI handles and windows under
//     Wine) of a copy that lived long enough grow no more after its first minute.
//
// On the first broken promise it stops and writes the seed, the last 200 actions and the state of
// the stores to --out/broken.txt; the same command line replays the same choices.
//
//   chaos --program qt|wine [--seed N] [--seconds S] [--life S] [--hang-ms MS] [--out DIR]
//         [--figures FILE] [--trace]
//
// Needs DISPLAY, and WINEPREFIX with the win32 build for --program wine.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "core/table.h"
#include "core/text.h"
#include "harness.h"
#include "measure.h"
#include "report.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;
using measure::msBetween;

const std::string kNameCaption = "Zadejte jméno";
const std::string kTableCaption = "Tabulka  nejlepších hráčů";
const std::string kGameCaption = "Pendlik";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// ---------------------------------------------------------------------------------------------
// Choices and the record of what was done

class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
    // An index drawn by weight.
    int weighted(const std::vector<double>& weights) {
        double total = 0;
        for (double w : weights) total += w;
        double at = std::uniform_real_distribution<double>(0, total)(engine_);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if ((at -= weights[i]) < 0) return static_cast<int>(i);
        }
        return static_cast<int>(weights.size()) - 1;
    }

private:
    std::mt19937_64 engine_;
};

class Actions {
public:
    Actions() : start_(Clock::now()) {}
    void add(const std::string& what) {
        std::ostringstream line;
        line << measure::fixed(msBetween(start_, Clock::now()) / 1000, 3) << " s  " << what;
        last_.push_back(line.str());
        if (trace) std::cout << line.str() << std::endl;
        if (last_.size() > 200) last_.pop_front();
        ++count_;
    }
    std::string last() const {
        std::string out;
        for (const auto& line : last_) out += line + "\n";
        return out;
    }
    long long count() const { return count_; }
    bool trace = false;  // every action printed as it is done
    double seconds() const { return msBetween(start_, Clock::now()) / 1000; }

private:
    Clock::time_point start_;
    std::deque<std::string> last_;
    long long count_ = 0;
};

struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// The X clipboard, owned by the player so that a paste has something to take

class Clipboard {
public:
    Clipboard() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("cannot open the X display for the clipboard");
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        wake_ = XInternAtom(display_, "CHAOS_WAKE", False);
        thread_ = std::thread([this] { serve(); });
    }
    ~Clipboard() {
        stop_ = true;
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    void set(const std::string& utf8) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = utf8;
        wanted_ = true;
    }

private:
    void serve() {
        while (!stop_) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (wanted_) {
                    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
                    XSetSelectionOwner(display_, XA_PRIMARY, window_, CurrentTime);
                    XFlush(display_);
                    wanted_ = false;
                }
            }
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) answer(event.xselectionrequest);
            }
            std::this_thread::sleep_for(2ms);
        }
    }
    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property ? request.property : request.target;
        if (request.target == targets_) {
            Atom offered[] = {targets_, utf8_, XA_STRING};
            XChangeProperty(display_, request.requestor, reply.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(offered), 3);
        } else if (request.target == utf8_ || request.target == XA_STRING) {
            std::lock_guard<std::mutex> lock(mutex_);
            XChangeProperty(display_, request.requestor, reply.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text_.data()),
                            static_cast<int>(text_.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0, utf8_ = 0, targets_ = 0, wake_ = 0;
    std::mutex mutex_;
    std::string text_;
    bool wanted_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---------------------------------------------------------------------------------------------
// A copy of the program

struct Resources {
    double age = 0;  // seconds since the copy started
    long fds = -1, rssKb = -1;
    long long xResources = -1, gdiHandles = -1, windows = -1;
};

std::string describe(const Resources& r) {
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
    // What the name dialog's field holds, where the player can read it: keys typed just as the
    // dialog opened may have gone to another window, and the row saved is the field's text.
    virtual std::optional<std::string> nameField() { return std::nullopt; }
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
            if (w.className == "TForm1" && w.title == kGameCaption) pids.push_back(w.pid);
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
            if (w.className != "TForm1" || w.title != kGameCaption) continue;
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
            if (w.className == "TForm1" && w.title == kGameCaption) {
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

private:
    fs::path folder_;
};

// ---------------------------------------------------------------------------------------------
// The table read by the core's rules

class ValuesStore : public pendlik::ScoreStore {
public:
    explicit ValuesStore(const std::map<std::string, std::string>& values) : values_(values) {}
    pendlik::Text read(pendlik::TextView name) override {
        auto found = values_.find(pendlik::toUtf8(name));
        return found == values_.end() ? pendlik::Text() : pendlik::fromUtf8(found->second);
    }
    void write(const std::vector<pendlik::StoredValue>&) override {}

private:
    const std::map<std::string, std::string>& values_;
};

struct Decoded {
    pendlik::Table table;
    std::optional<std::string> failure;
    long long score(int k) const {
        try {
            return std::stoll(pendlik::toUtf8(table.row(k).score));
        } catch (const std::exception&) {
            return 0;
        }
    }
    std::optional<int> rowOf(const std::string& name) const {
        for (int k = 1; k <= pendlik::kRows; ++k)
            if (pendlik::toUtf8(table.row(k).name) == name) return k;
        return std::nullopt;
    }
};

Decoded decode(const Stores& stores) {
    Decoded d;
    ValuesStore store(stores.table);
    if (auto failure = pendlik::loadTable(d.table, store)) d.failure = pendlik::toUtf8(*failure);
    return d;
}

// ---------------------------------------------------------------------------------------------
// The player

struct Options {
    std::string program;
    std::uint64_t seed = 1;
    double seconds = 60;
    double life = 20;  // mean seconds between ends brought from outside
    int hangMs = 2000;
    fs::path out;
    fs::path figures;
    bool trace = false;
};

struct Saved {
    std::string name;
    long long score = 0;
};

class Player {
public:
    Player(const Options& options, Program& program)
        : options_(options), program_(program), dice_(options.seed) {
        actions_.trace = options.trace;
    }

    int run() {
        try {
            loop();
        } catch (const Broken& broken) {
            brokenText_ = broken.what();
        }
        for (auto& copy : copies_) finish(*copy, false);
        copies_.clear();
        program_.blockTable(false);
        if (brokenText_.empty()) {
            try {
                checkStores();
            } catch (const Broken& broken) {
                brokenText_ = broken.what();
            }
        }
        writeFigures();
        if (!brokenText_.empty()) {
            report();
            return 1;
        }
        std::cout << "chaos " << program_.name() << " seed " << options_.seed
                  << ": no promise broken in " << measure::fixed(actions_.seconds(), 0) << " s ("
                  << actions_.count() << " actions, " << restarts_ << " starts, " << kills_
                  << " kills, " << savesChecked_ << " saves checked)\n";
        return 0;
    }

private:
    // ---- the main loop

    void loop() {
        const auto end = Clock::now() +
                         std::chrono::milliseconds(static_cast<long long>(options_.seconds * 1000));
        auto lastTurn = Clock::now();
        while (Clock::now() < end) {
            reap();
            if (copies_.empty()) {
                betweenRuns();
                startCopy();
                continue;
            }
            watch();
            const double dt = msBetween(lastTurn, Clock::now()) / 1000;
            lastTurn = Clock::now();
            if (dice_.chance(std::min(1.0, dt / options_.life))) {
                endFromOutside();
            } else {
                act();
            }
        }
    }

    void startCopy() {
        copies_.push_back(program_.start(restarts_));
        ++restarts_;
        actions_.add("start copy " + std::to_string(copies_.back()->pid()));
    }

    // Copies that ended: judged by how they ended and what they printed.
    void reap() {
        for (auto it = copies_.begin(); it != copies_.end();) {
            if ((*it)->running()) {
                ++it;
                continue;
            }
            finish(**it, true);
            it = copies_.erase(it);
        }
    }

    void finish(Copy& copy, bool ended) {
        std::string why;
        const std::string log = copy.log();
        std::string mark;
        if (program_.crashText(log, mark)) {
            why = "it printed \"" + mark + "\"";
        } else if (ended) {
            const int status = copy.status();
            if (WIFSIGNALED(status)) {
                const int sig = WTERMSIG(status);
                // A termination signal that came before the program set its handler ends it
                // by the signal's default action: an end that was asked for all the same.
                const bool sent = (sig == SIGKILL && copy.killed) ||
                                  ((sig == SIGTERM || sig == SIGHUP) && copy.closeAsked);
                if (!sent)
                    why = "it died of signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
            } else if (WIFEXITED(status)) {
                const int code = WEXITSTATUS(status);
                if (code == 0 && !copy.closeAsked && !copy.killed && !copy.terminated)
                    why = "it exited although nothing closed it";
                if (code != 0 && !(code == 1 && copy.terminated) && !copy.killed)
                    why = "it exited with code " + std::to_string(code);
            }
        }
        if (ended) actions_.add("copy " + std::to_string(copy.pid()) + " ended");
        checkResources(copy);
        if (!why.empty()) {
            throw Broken("crash: copy " + std::to_string(copy.pid()) + " " + why +
                         "\nits output:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0));
        }
    }

    // No hang, no window out of sight, resources sampled.
    void watch() {
        for (auto& copy : copies_) {
            const auto windows = windowsOf(copy->pid());
            if (windows.empty()) {
                const double bound = program_.name() == "pendlik" ? 30 : 60;
                if (!copy->sawWindow && copy->age() > bound && copy->running()) {
                    throw Broken("hang: copy " + std::to_string(copy->pid()) +
                                 " showed no window in " + measure::fixed(bound, 0) + " s");
                }
                continue;
            }
            copy->sawWindow = true;
            bool inSight = false, seen = false;
            Rect away;
            for (Window w : windows) {
                const Rect r = screen_.rectOf(w);
                if (r == Rect{}) continue;  // gone since it was listed
                seen = true;
                away = r;
                if (r.right > 0 && r.bottom > 0 && r.left < screen_.width() &&
                    r.top < screen_.height())
                    inSight = true;
            }
            if (seen && !inSight && copy->age() > 10) {
                std::ostringstream where;
                where << away;
                throw Broken("out of sight: every window of copy " + std::to_string(copy->pid()) +
                             " is off the screen, e.g. at " + where.str());
            }
            // The game window takes pings; menus and tooltips are not asked.
            const auto game = gameWindow(windows);
            if (!game) continue;
            const auto asked = Clock::now();
            bool answered = false, gone = false;
            // Asked again and again in short turns, so that a copy closing meanwhile is seen.
            waitUntil(
                [&] {
                    answered = screen_.ping(*game, 250ms);
                    if (!answered) {
                        const auto now = windowsOf(copy->pid());
                        gone = !copy->running() ||
                               std::find(now.begin(), now.end(), *game) == now.end();
                    }
                    return answered || gone;
                },
                std::chrono::milliseconds(options_.hangMs), 0ms);
            if (!answered && !gone && copy->closeAsked) {
                // Closing: it may take its time to end, but it has to end.
                gone = waitUntil([&] { return !copy->running(); }, 10s, 20ms) ||
                       screen_.ping(*game, 250ms);
            }
            if (gone) continue;
            const double answerMs = msBetween(asked, Clock::now());
            if (answered && answerMs > 2000) ++slowAnswers_;
            if (!answered) {
                throw Broken("hang: copy " + std::to_string(copy->pid()) +
                             " did not answer a ping on its game window in " +
                             std::to_string(options_.hangMs) + " ms");
            }
            slowestAnswerMs_ = std::max(slowestAnswerMs_, answerMs);
            maybeSample(*copy, windows);
        }
    }

    // Resources are read when one copy runs with only its game window open.
    void maybeSample(Copy& copy, const std::vector<Window>& windows) {
        if (copies_.size() != 1 || windows.size() != 1 || screen_.title(windows[0]) != kGameCaption)
            return;
        if (!copy.samples.empty() && msBetween(copy.lastSample, Clock::now()) < 15000) return;
        copy.lastSample = Clock::now();
        Resources r;
        r.age = copy.age();
        std::error_code error;
        r.fds = 0;
        for ([[maybe_unused]] const auto& fd :
             fs::directory_iterator("/proc/" + std::to_string(copy.pid()) + "/fd", error))
            ++r.fds;
        r.rssKb = measure::statusKb(copy.pid(), "VmRSS:");
        r.xResources = screen_.resourcesOf(copy.pid());
        program_.sample(copy, r);
        if (r.rssKb >= 0) copy.samples.push_back(r);
    }

    // After its first minute a copy's resources stay flat.
    void checkResources(Copy& copy) {
        std::vector<Resources> late;
        for (const auto& s : copy.samples)
            if (s.age >= 60) late.push_back(s);
        if (late.size() < 2) return;
        const Resources& first = late.front();
        const Resources& last = late.back();
        if (!longest_ || last.age > longest_->second.age) longest_ = {first, last};
        if (last.age - first.age < 120) return;
        std::string grew;
        if (last.fds > first.fds + 8) grew += " file descriptors";
        if (last.xResources > first.xResources + 40) grew += " X resources";
        if (last.rssKb > first.rssKb + 20 * 1024) grew += " memory";
        if (last.gdiHandles > first.gdiHandles + 30) grew += " GDI handles";
        if (last.windows > first.windows + 3) grew += " windows";
        if (!grew.empty()) {
            throw Broken("resources grew:" + grew + " of copy " + std::to_string(copy.pid()) +
                         "\n  " + describe(first) + "\n  " + describe(last));
        }
    }

    // ---- between runs: the stores checked, then perhaps changed from outside

    void betweenRuns() {
        checkStores();
        if (!dice_.chance(0.4)) return;
        switch (dice_.below(7)) {
            case 0:
                actions_.add("outside: table removed");
                program_.removeTable();
                tableChangedOutside();
                break;
            case 1: {
                const int k = dice_.between(1, 10);
                const bool name = dice_.chance(0.5);
                const std::string key =
                    pendlik::toUtf8(name ? pendlik::nameValue(k) : pendlik::scoreValue(k));
                const std::vector<std::string> junk = {"",
                                                       "x",
                                                       "-1",
                                                       "zzzz",
                                                       "99999999999",
                                                       "473",
                                                       "Ä\xff\xfe",
                                                       std::string(3000, 'q')};
                const std::string value = dice_.pick(junk);
                actions_.add("outside: table value " + key + " set to \"" + value.substr(0, 20) +
                             "\"");
                program_.setTableValue(key, value);
                tableChangedOutside();
                break;
            }
            case 2: {
                const std::string key =
                    pendlik::toUtf8(dice_.chance(0.5) ? pendlik::nameValue(dice_.between(1, 10))
                                                      : pendlik::scoreValue(dice_.between(1, 10)));
                actions_.add("outside: table value " + key + " removed");
                program_.deleteTableValue(key);
                tableChangedOutside();
                break;
            }
            case 3:
                if (program_.blockTable(!tableBlocked_)) {
                    tableBlocked_ = !tableBlocked_;
                    actions_.add(tableBlocked_ ? "outside: table made unwritable"
                                               : "outside: table writable again");
                    tableChangedOutside();
                }
                break;
            case 4: {
                const fs::path path = program_.settingsPath();
                std::error_code ignored;
                const std::string text = readFile(path);
                const auto cut =
                    text.empty()
                        ? 0
                        : static_cast<std::size_t>(dice_.below(static_cast<int>(text.size())));
                actions_.add("outside: settings cut to " + std::to_string(cut) + " bytes");
                // The program keeps lines it does not write as they are: the cut one stays
                // until the file is removed.
                if (fs::is_regular_file(path, ignored)) {
                    writeFile(path, text.substr(0, cut));
                    settingsCut_ = true;
                }
                break;
            }
            case 5: {
                const std::vector<std::string> lupa = {"0",  "1",  "10",  "48",
                                                       "49", "-3", "abc", "20"};
                const std::string left = std::to_string(dice_.between(-300, screen_.width() + 100));
                const std::string top = std::to_string(dice_.between(-100, screen_.height() + 50));
                const std::string text = "[nastav]\nlupa=" + dice_.pick(lupa) +
                                         "\n[anastav]\nleft=" + left + "\ntop=" + top + "\n";
                actions_.add("outside: settings rewritten: " + text);
                writeFile(program_.settingsPath(), text);
                settingsCut_ = false;
                break;
            }
            default: {
                std::error_code ignored;
                actions_.add("outside: settings removed");
                fs::remove(program_.settingsPath(), ignored);
                settingsCut_ = false;
                break;
            }
        }
    }

    // What was saved and may not be lost is what the table still holds now, with the score it
    // holds now: a score changed from outside may let later saves push the row out.
    void tableChangedOutside() {
        const Decoded now = decode(program_.stores());
        std::vector<Saved> kept;
        for (const auto& row : saved_) {
            if (const auto k = now.rowOf(row.name)) kept.push_back({row.name, now.score(*k)});
        }
        saved_ = kept;
        tableChangedOutside_ = true;
    }

    void checkStores() {
        const Stores stores = program_.stores();
        const Decoded now = decode(stores);
        if (!tableChangedOutside_) {
            if (!stores.table.empty() && stores.table.size() != 2 * pendlik::kRows)
                throw Broken("half-written table: " + std::to_string(stores.table.size()) +
                             " of its 20 values\n" + stores.dump);
            if (now.failure)
                throw Broken("the table does not decode: " + *now.failure + "\n" + stores.dump);
        }
        for (const auto& row : saved_) {
            if (now.rowOf(row.name)) continue;
            if (now.score(pendlik::kRows) < row.score) {
                throw Broken("lost: the saved row " + row.name + " with " +
                             std::to_string(row.score) +
                             " points is gone, though the table's tenth row has " +
                             std::to_string(now.score(pendlik::kRows)) + "\n" + stores.dump);
            }
        }
        // Rows pushed out stay out of the record.
        std::vector<Saved> kept;
        for (const auto& row : saved_)
            if (now.rowOf(row.name)) kept.push_back(row);
        saved_ = kept;
        if (stores.settings && !settingsCut_) {
            const std::string& text = *stores.settings;
            bool whole = !text.empty() && text.back() == '\n';
            std::istringstream lines(text);
            std::string line;
            while (std::getline(lines, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty() && line.front() != '[' && line.find('=') == std::string::npos)
                    whole = false;
            }
            if (!whole) throw Broken("half-written settings file\n" + stores.dump);
        }
        if (!stores.strays.empty())
            throw Broken("left beside the stores: " + stores.strays.front() + "\n" + stores.dump);
    }

    // ---- ends brought from outside

    void endFromOutside() {
        Copy& copy =
            *copies_[static_cast<std::size_t>(dice_.below(static_cast<int>(copies_.size())))];
        switch (dice_.weighted({3, 2, 2, 4, 1, 2, 2})) {
            case 0: {
                const auto windows = windowsOf(copy.pid());
                if (windows.empty()) return;
                const Window w = dice_.pick(windows);
                actions_.add("close request to \"" + screen_.title(w) + "\" of " +
                             std::to_string(copy.pid()));
                copy.closeAsked = true;
                screen_.requestClose(w);
                break;
            }
            case 1:
                actions_.add("SIGTERM to " + std::to_string(copy.pid()));
                copy.closeAsked = true;
                copy.signal(SIGTERM);
                break;
            case 2:
                program_.endSession(copy, copies_, actions_);
                break;
            case 3:
                kill(copy);
                break;
            case 4:
                if (!program_.terminate(copies_, actions_)) kill(copy);
                break;
            case 5:
                if (copies_.size() < 2) startCopy();
                break;
            default: {
                const auto game = gameWindow(windowsOf(copy.pid()));
                if (!game) return;
                actions_.add("Esc to the game window of " + std::to_string(copy.pid()));
                copy.closeAsked = true;
                screen_.focus(*game);
                screen_.key("Escape");
                break;
            }
        }
    }

    void kill(Copy& copy) {
        actions_.add("SIGKILL to " + std::to_string(copy.pid()));
        copy.killed = true;
        copy.signal(SIGKILL);
        ++kills_;
    }

    // ---- what a player does

    void act() {
        // A name asked for is named most of the time.
        for (auto& copy : copies_) {
            for (Window w : windowsOf(copy->pid())) {
                if (screen_.title(w) == kNameCaption && dice_.chance(0.6)) {
                    nameRow(*copy, w);
                    return;
                }
            }
        }
        Copy& copy =
            *copies_[static_cast<std::size_t>(dice_.below(static_cast<int>(copies_.size())))];
        const auto windows = windowsOf(copy.pid());
        if (windows.empty()) {
            std::this_thread::sleep_for(50ms);
            return;
        }
        const Window window = dice_.pick(windows);
        switch (dice_.weighted({20, 4, 5, 4, 14, 6, 8, 10, 3, 2, 0.3})) {
            case 0:
                pressKey(copy, window);
                break;
            case 1:
                burst(window);
                break;
            case 2:
                typeText(window);
                break;
            case 3:
                paste(window);
                break;
            case 4:
                click(copy, window);
                break;
            case 5:
                drag(window);
                break;
            case 6:
                menuLine(copy, windows);
                break;
            case 7:
                play(copy, windows);
                break;
            case 8: {
                const int ms = dice_.between(50, 1500);
                actions_.add("wait " + std::to_string(ms) + " ms");
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                break;
            }
            case 9:
                // Esc on the game window closes the program: one of the ends from outside.
                if (screen_.title(window) == kGameCaption) break;
                actions_.add("Esc to \"" + screen_.title(window) + "\"");
                screen_.focus(window);
                screen_.key("Escape");
                break;
            default:
                actions_.add("Alt+F4 to \"" + screen_.title(window) + "\"");
                copy.closeAsked = true;
                screen_.focus(window);
                screen_.keyWith("Alt_L", "F4");
                break;
        }
        // A player's pace, and time for the program to take it in.
        std::this_thread::sleep_for(std::chrono::milliseconds(dice_.between(0, 60)));
    }

    const char* randomKey() {
        static const std::vector<const char*> keys = {
            "Return", "Return", "space", "p",        "P",      "a",         "z",      "1",
            "0",      "9",      "minus", "plus",     "Tab",    "BackSpace", "Delete", "Left",
            "Right",  "Up",     "Down",  "Home",     "End",    "Prior",     "Next",   "F1",
            "F4",     "F10",    "Menu",  "KP_Enter", "Insert", "ecaron",    "scaron", "period"};
        return dice_.pick(keys);
    }

    void pressKey(Copy& copy, Window window) {
        const char* key = randomKey();
        static const std::vector<const char*> held = {"Shift_L", "Control_L", "Alt_L", "Super_L"};
        if (dice_.chance(0.4)) screen_.focus(window);
        try {
            if (dice_.chance(0.3)) {
                const char* with = dice_.pick(held);
                // Alt+F4 and Ctrl+F4 close a window.
                if (std::string(key) == "F4") copy.closeAsked = true;
                actions_.add(std::string(with) + "+" + key);
                screen_.keyWith(with, key);
            } else {
                actions_.add(std::string("key ") + key);
                screen_.key(key);
            }
        } catch (const std::runtime_error&) {
            // A key this keyboard map lacks.
        }
    }

    void burst(Window window) {
        const char* key = randomKey();
        const int count = dice_.between(5, 40);
        actions_.add("auto-repeat " + std::to_string(count) + " x " + key);
        screen_.focus(window);
        try {
            for (int i = 0; i < count; ++i) {
                screen_.keyEvent(key, true);
                std::this_thread::sleep_for(std::chrono::milliseconds(dice_.between(0, 30)));
            }
            screen_.keyEvent(key, false);
        } catch (const std::runtime_error&) {
        }
    }

    std::string randomText() {
        static const std::vector<std::string> texts = {"12",
                                                       "48",
                                                       "49",
                                                       "0",
                                                       "-5",
                                                       "999999999999",
                                                       "abc",
                                                       "Jana",
                                                       "  ",
                                                       "1e3",
                                                       "0x10",
                                                       "10\n2",
                                                       "",
                                                       "Příliš žluťoučký kůň úpěl",
                                                       "😀😀😀😀😀😀😀",
                                                       std::string(500, '7'),
                                                       std::string(2000, 'W'),
                                                       "a\tb",
                                                       "=[x]=",
                                                       "\xc3\xa9t\xc3\xa9"};
        return dice_.pick(texts);
    }

    void typeText(Window window) {
        std::string text;
        const int length = dice_.between(1, 20);
        for (int i = 0; i < length; ++i) text += static_cast<char>(dice_.between(0x20, 0x7e));
        actions_.add("type \"" + text + "\"");
        screen_.focus(window);
        screen_.type(text);
    }

    void paste(Window window) {
        const std::string text = randomText();
        actions_.add("paste \"" + text.substr(0, 30) + "\" (" + std::to_string(text.size()) +
                     " bytes)");
        clipboard_.set(text);
        std::this_thread::sleep_for(20ms);
        screen_.focus(window);
        if (dice_.chance(0.8)) {
            screen_.keyWith("Control_L", "v");
        } else {
            screen_.keyWith("Shift_L", "Insert");
        }
    }

    std::pair<int, int> pointIn(Window window) {
        const Rect r = screen_.rectOf(window);
        return {r.left + dice_.below(std::max(1, r.width())),
                r.top + dice_.below(std::max(1, r.height()))};
    }

    void click(Copy& copy, Window window) {
        const auto [x, y] = pointIn(window);
        const int button = dice_.pick(std::vector<int>{1, 1, 1, 2, 3, 3, 4, 5});
        const int times = dice_.chance(0.2) ? 2 : 1;
        actions_.add("click " + std::to_string(button) + (times == 2 ? " twice" : "") + " at " +
                     std::to_string(x) + "," + std::to_string(y) + " on \"" +
                     screen_.title(window) + "\"");
        // A click can land on "Konec" of an open menu or a close button.
        copy.closeAsked = true;
        for (int i = 0; i < times; ++i) screen_.click(x, y, button);
    }

    void drag(Window window) {
        const auto [x, y] = pointIn(window);
        const int toX = dice_.between(-50, screen_.width() + 50);
        const int toY = dice_.between(-50, screen_.height() + 50);
        const int button = dice_.pick(std::vector<int>{1, 1, 2, 3});
        const int steps = dice_.between(1, 20);
        actions_.add("drag with button " + std::to_string(button) + " from " + std::to_string(x) +
                     "," + std::to_string(y) + " to " + std::to_string(toX) + "," +
                     std::to_string(toY));
        screen_.moveMouse(x, y);
        screen_.button(button, true);
        for (int i = 1; i <= steps; ++i) {
            screen_.moveMouse(x + (toX - x) * i / steps, y + (toY - y) * i / steps);
            std::this_thread::sleep_for(std::chrono::milliseconds(dice_.between(0, 20)));
        }
        screen_.button(button, false);
    }

    // The program's windows a player can see: Wine maps the hidden application window as one
    // pixel, which is left out.
    std::vector<Window> windowsOf(pid_t pid) {
        std::vector<Window> out;
        for (Window w : screen_.windowsOf(pid)) {
            const Rect r = screen_.rectOf(w);
            if (r.width() > 1 || r.height() > 1) out.push_back(w);
        }
        return out;
    }

    std::optional<Window> gameWindow(const std::vector<Window>& windows) {
        for (Window w : windows)
            if (screen_.title(w) == kGameCaption) return w;
        return std::nullopt;
    }

    // The context menu's lines in order: pause, new game, settings, table, help, quit.
    void menuLine(Copy& copy, const std::vector<Window>& windows) {
        const auto game = gameWindow(windows);
        if (!game) return;
        const int line = dice_.between(1, 6);
        const auto [x, y] = pointIn(*game);
        actions_.add("menu line " + std::to_string(line) + " (right click at " + std::to_string(x) +
                     "," + std::to_string(y) + ")");
        screen_.click(x, y, 3);
        const std::size_t before = windows.size();
        waitUntil([&] { return windowsOf(copy.pid()).size() > before; }, 1s, 10ms);
        if (line == 6) copy.closeAsked = true;
        for (int i = 0; i < line; ++i) screen_.key("Down");
        screen_.key("Return");
    }

    // Plays a few rounds well, then misses: a score that may earn a place in the table.
    void play(Copy& copy, const std::vector<Window>& windows) {
        const auto game = gameWindow(windows);
        if (!game) return;
        const Rect rect = screen_.rectOf(*game);
        // Plays at cell size 10 only, with no other window of its own open.
        if (rect.width() != 212 || rect.height() != 27 || windows.size() != 1) return;
        measure::StripReader strip(screen_, rect);
        if (!screen_.focus(*game)) return;
        const int hits = dice_.between(1, 2);
        actions_.add("play " + std::to_string(hits) + " hits, then a miss");
        if (strip.read().white == 0) return;  // dark: a window of its own has the focus
        // Still for a while: idle or paused, and Enter starts or resumes the game.
        const measure::Frame before = strip.read();
        std::this_thread::sleep_for(600ms);
        const measure::Frame after = strip.read();
        if (before.runner == after.runner && before.reds == after.reds) screen_.key("Return");
        for (int i = 0; i < hits; ++i) {
            if (!waitUntil([&] { return strip.read().runner == 10; }, 8s, 1ms)) {
                actions_.add("no runner on the target");
                return;
            }
            screen_.key("Return");
            if (!waitUntil([&] { return strip.read().runner != 10; }, 5s, 1ms)) return;
        }
        if (!waitUntil(
                [&] {
                    // Moving, past the start cell where it waits out the countdown.
                    const measure::Frame frame = strip.read();
                    return frame.runner >= 2 && std::abs(frame.runner - 10) >= 4 &&
                           frame.reds == std::vector<int>{10};
                },
                8s, 1ms)) {
            actions_.add("no runner away from the target");
            return;
        }
        actions_.add("miss");
        screen_.key("Return");
        (void)copy;
    }

    // Names the row, and perhaps kills the copy while it saves; a table shown counts it saved.
    void nameRow(Copy& copy, Window dialog) {
        std::string name =
            "C" + std::to_string(options_.seed % 1000) + "n" + std::to_string(++names_);
        const bool killWhileSaving = dice_.chance(0.25);
        const int killAfterMs = dice_.between(0, 30);
        actions_.add(
            "name " + name +
            (killWhileSaving ? ", killed " + std::to_string(killAfterMs) + " ms after Enter" : ""));
        if (!screen_.focus(dialog)) return;
        screen_.keyWith("Control_L", "a");
        screen_.type(name);
        try {
            if (const auto field = program_.nameField(); field && *field != name) {
                actions_.add("the field holds \"" + *field + "\"");
                name = *field;
            }
        } catch (const std::exception&) {
            // The dialog went meanwhile.
        }
        screen_.key("Return");
        if (killWhileSaving) {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            kill(copy);
            return;
        }
        bool shown = waitUntil(
            [&] {
                for (Window w : windowsOf(copy.pid()))
                    if (screen_.title(w) == kTableCaption) return true;
                return false;
            },
            10s, 20ms);
        if (!shown) {
            actions_.add("no table shown after the name");
            return;
        }
        const Stores stores = program_.stores();
        const Decoded now = decode(stores);
        const auto row = now.rowOf(name);
        if (!row) {
            throw Broken("lost: the table was shown after naming " + name +
                         ", but the store does not hold the row\n" + stores.dump);
        }
        saved_.push_back({name, now.score(*row)});
        ++savesChecked_;
        actions_.add("saved " + name + " with " + std::to_string(now.score(*row)) + " in row " +
                     std::to_string(*row));
        if (!tableBlocked_) tableChangedOutside_ = false;
    }

    // ---- results

    void report() {
        fs::create_directories(options_.out);
        std::ostringstream text;
        text << "Broken promise on " << program_.name() << ", seed " << options_.seed << ":\n"
             << brokenText_ << "\n\nReplay: bench/chaos/run --program " << options_.program
             << " --seed " << options_.seed << " --seconds " << measure::fixed(options_.seconds, 0)
             << " --life " << measure::fixed(options_.life, 0) << "\n\nThe last 200 actions:\n"
             << actions_.last() << "\nThe stores now:\n";
        try {
            text << program_.stores().dump;
        } catch (const std::exception& e) {
            text << "(unreadable: " << e.what() << ")\n";
        }
        writeFile(options_.out / "broken.txt", text.str());
        std::cerr << text.str() << "\n(written to " << (options_.out / "broken.txt").string()
                  << ")\n";
    }

    void writeFigures() {
        if (options_.figures.empty()) return;
        std::ostringstream out;
        out << "| " << program_.name() << " | " << options_.seed << " | "
            << measure::fixed(actions_.seconds() / 60, 1) << " min | " << actions_.count() << " | "
            << restarts_ << " | " << kills_ << " | " << savesChecked_ << " | "
            << measure::fixed(slowestAnswerMs_, 0) << " ms, " << slowAnswers_ << " over 2 s | ";
        if (longest_)
            out << describe(longest_->first) << "; " << describe(longest_->second);
        else
            out << "no copy lived past its first minute with two quiet samples";
        out << " | "
            << (brokenText_.empty() ? "none" : brokenText_.substr(0, brokenText_.find('\n')))
            << " |\n";
        std::ofstream(options_.figures, std::ios::app) << out.str();
    }

    const Options& options_;
    Program& program_;
    Dice dice_;
    e2e::Screen screen_;
    Clipboard clipboard_;
    Actions actions_;
    std::vector<std::unique_ptr<Copy>> copies_;
    std::vector<Saved> saved_;
    bool tableChangedOutside_ = false;
    bool settingsCut_ = false;  // cut from outside since it was last removed or rewritten whole
    bool tableBlocked_ = false;
    int restarts_ = 0, kills_ = 0, savesChecked_ = 0, names_ = 0;
    double slowestAnswerMs_ = 0;
    int slowAnswers_ = 0;  // answers that took more than 2 s
    std::optional<std::pair<Resources, Resources>> longest_;
    std::string brokenText_;
};

int usage() {
    std::cerr << "usage: chaos --program qt|wine [--seed N] [--seconds S] [--life S] "
                 "[--hang-ms MS] [--out DIR] [--figures FILE] [--trace]\n"
                 "       chaos --report BENCHMARKS.md --figures FILE --seed N --seconds S\n";
    return 2;
}

// The random player's section of BENCHMARKS.md: the rows that the runs appended to the
// figures file, under one heading.
void writeReport(const fs::path& benchmarks, const Options& options) {
    std::ifstream in(options.figures);
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ostringstream out;
    out << "## The random player (`bench/chaos/run --minutes "
        << static_cast<long>(options.seconds / 60) << "`)\n\n"
        << bench::now() << ", seed " << options.seed << ", " << bench::processor()
        << ". Each program is played at random and restarted whenever it ends; a copy is ended "
           "from outside about every 90 s. \"Saves checked\": rows named in the name dialog and "
           "found in the store once the table showed. Resources: the longest-lived copy after its "
           "first minute, sampled with only its game window open. A broken promise stops the run; "
           "its seed, last 200 actions and stores are in build/chaos/<program>/broken.txt.\n\n"
        << "| Program | Seed | Time | Actions | Starts | Kills | Saves checked | Slowest answer to "
           "a ping | Resources, first and last | Broken promise |\n"
        << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n"
        << rows;
    bench::writeSection(benchmarks, "chaos", out.str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    fs::path report;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trace") {
            options.trace = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--program") {
            options.program = value;
        } else if (arg == "--seed") {
            options.seed = std::stoull(value);
        } else if (arg == "--seconds") {
            options.seconds = std::stod(value);
        } else if (arg == "--life") {
            options.life = std::stod(value);
        } else if (arg == "--hang-ms") {
            options.hangMs = std::stoi(value);
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--figures") {
            options.figures = value;
        } else if (arg == "--report") {
            report = value;
        } else {
            return usage();
        }
    }
    if (!report.empty()) {
        if (options.figures.empty()) return usage();
        writeReport(report, options);
        return 0;
    }
    if (options.program != "qt" && options.program != "wine") return usage();
    std::string pattern = (fs::temp_directory_path() / "pendlik-chaos-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    const fs::path work = pattern;
    if (options.out.empty()) options.out = work;
    int status = 0;
    {
        std::unique_ptr<Program> program;
        if (options.program == "qt") {
            program = std::make_unique<QtProgram>(work / "home");
        } else {
            program = std::make_unique<WineProgram>(work / "game");
        }
        status = Player(options, *program).run();
    }
    std::error_code ignored;
    if (status == 0 || options.out != work) fs::remove_all(work, ignored);
    return status;
}
