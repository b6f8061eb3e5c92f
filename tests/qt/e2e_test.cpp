// End-to-end tests of pendlik on an X display: real key presses and mouse
// events through XTest, pixels read from the screen, the files read back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "screen.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An X server of the test's own, named by DISPLAY while it lives, so that the test can end it
// under the game.
class OwnXServer {
public:
    explicit OwnXServer(const char* screen = "1024x768x24") {
        if (const char* display = std::getenv("DISPLAY")) previous_ = display;
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            freopen("/dev/null", "w", stderr);
            // -noreset: without it the server starts over each time its last client leaves, and
            // refuses a connection made during that reset.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnXServer() {
        end();
        if (previous_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", previous_.c_str(), 1);
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // Kills the server, as a crash of it would end it.
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string previous_;
};

// An X server resets when its last client leaves, and refuses connections for
// a moment meanwhile: a test that opens its display just after the one before
// closed the game and its own connection would fail now and then. One
// connection held for the whole run keeps the shared display from resetting.
class HeldDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("DISPLAY")) display_ = XOpenDisplay(nullptr);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
    }

private:
    Display* display_ = nullptr;
};
const auto* const heldDisplay = ::testing::AddGlobalTestEnvironment(new HeldDisplay);

// The game's strip at cell size 10, placed at (20, 20) by its settings file.
constexpr Rect kWindow{20, 20, 20 + 212, 20 + 27};
// The boxes are titled with the program's name, as its window and its desktop entry are.
constexpr const char* kBoxTitle = "Pendlik";

}  // namespace

class NativeGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY must be set (./test starts Xvfb)";
        screen_ = std::make_unique<Screen>();
        std::string pattern = (fs::temp_directory_path() / "pendlik-qt-e2e-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        home_ = pattern;
        fs::create_directories(home_ / "config/pendlik");
        std::ofstream(settingsPath()) << "[anastav]\nleft=20\ntop=20\n";
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (HasFailure()) {
            std::cerr << "Output of pendlik:\n" << readFile(home_ / "log") << "\n";
        }
        std::error_code ignored;
        if (!home_.empty()) fs::remove_all(home_, ignored);
    }

    fs::path settingsPath() const { return home_ / "config/pendlik/Pendlik.dat"; }
    fs::path tablePath() const { return home_ / "data/pendlik/table.ini"; }

    // Starts pendlik on this test's home and waits for its window at `at`, with the focus;
    // inChild runs in its process before the program does.
    void start(const std::function<void()>& inChild = {}, Rect at = kWindow) {
        launch(inChild);
        ASSERT_TRUE(waitUntil([&] { return (game_ = screen_->windowAt(at)) != 0; }, 20s, 10ms))
            << "no game window at " << at;
        ASSERT_TRUE(screen_->focus(game_));
    }

    // Starts pendlik on this test's home and returns at once.
    void launch(const std::function<void()>& inChild = {}) {
        const std::string log = (home_ / "log").string();
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (inChild) inChild();
            freopen(log.c_str(), "w", stdout);
            freopen(log.c_str(), "a", stderr);
            execl(PENDLIK_BINARY, "pendlik", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    bool exited(std::chrono::milliseconds timeout) {
        return waitUntil(
            [&] {
                if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
                pid_ = -1;
                return true;
            },
            timeout, 10ms);
    }

    // A window of the program other than the game window.
    Window waitForWindow(const std::string& title) {
        Window window = 0;
        waitUntil([&] { return (window = screen_->windowTitled(title, game_)) != 0; }, 10s, 10ms);
        return window;
    }

    bool waitGone(const std::string& title) {
        return waitUntil([&] { return screen_->windowTitled(title, game_) == 0; }, 10s, 10ms);
    }

    // Starts pendlik on an X server of this test's own, for tests that end the server or need
    // one where no other program holds the selection.
    void startOnItsOwnXServer(const char* screen = "1024x768x24") {
        ownServer_ = std::make_unique<OwnXServer>(screen);
        screen_ = std::make_unique<Screen>();
        start();
    }
    void endItsOwnXServer() {
        screen_.reset();  // before the server goes, or Xlib would end this test on its next call
        ownServer_->end();
    }

    // Drags the strip by the pointer from its place (20, 20) to (70, 50) and lets it go there.
    void dragTo70And50() {
        screen_->moveMouse(kWindow.left + 180, kWindow.top + 6);
        screen_->button(1, true);
        for (int step = 1; step <= 10; ++step) {
            screen_->moveMouse(kWindow.left + 180 + 5 * step, kWindow.top + 6 + 3 * step);
        }
        const Rect moved{70, 50, 70 + 212, 50 + 27};
        EXPECT_TRUE(waitUntil([&] { return screen_->windowAt(moved) != 0; }, 5s));
        screen_->button(1, false);
    }
    static constexpr const char* kDraggedPlace = "left=70\ntop=50\n";

    Strip strip(Rect window = kWindow, int scale = 10) { return Strip(*screen_, window, scale); }

    bool waitStrip(const Rgb& colour) {
        return waitUntil([&] { return strip().background() == colour; }, 10s, 5ms);
    }

    // The runner's cell while it shows, or -1.
    int runnerCell() {
        const auto blue = cellsOf(strip().cells(), kBlue);
        return blue.size() == 1 ? blue.front() : -1;
    }

    std::unique_ptr<OwnXServer> ownServer_;  // before the screen, which goes first
    std::unique_ptr<Screen> screen_;
    fs::path home_;
    pid_t pid_ = -1;
    int status_ = 0;  // how it ended, once exited() saw it
    Window game_ = 0;
};

TEST_F(NativeGame, PlaysPausesAndRemembersItsPlace) {
    start();
    EXPECT_TRUE(waitStrip(kWhite)) << "the strip is not white once shown";
    // The countdown brings the red squares together on the middle cell, then the runner runs.
    ASSERT_TRUE(
        waitUntil([&] { return cellsOf(strip().cells(), kRed) == std::vector<int>{10}; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return runnerCell() > 2; }, 10s));

    screen_->key("p");
    int paused = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            const int first = runnerCell();
            std::this_thread::sleep_for(300ms);  // longer than a runner tick
            return first >= 0 && (paused = runnerCell()) == first;
        },
        10s));
    EXPECT_FALSE(waitUntil([&] { return runnerCell() != paused; }, 1s)) << "the runner moved";
    screen_->key("space");
    EXPECT_TRUE(waitUntil([&] { return runnerCell() != paused; }, 5s)) << "the runner stays";

    screen_->key("Escape");
    ASSERT_TRUE(exited(10s));
    const std::string settings = readFile(settingsPath());
    EXPECT_NE(settings.find("[anastav]\nleft=20\ntop=20\n"), std::string::npos) << settings;
}

// Only plain characters reach the game: Alt+P is the menu's, and neither Alt+Enter nor Ctrl+Enter
// is judged. A pause would stop the runner, a judged press end the game or start a countdown.
TEST_F(NativeGame, AltAndCtrlKeysNeitherPauseNorJudge) {
    start();
    ASSERT_TRUE(waitUntil([&] { return runnerCell() > 0; }, 10s)) << "the runner is not moving";
    screen_->keyWith("Alt_L", "p");
    screen_->keyWith("Alt_L", "Return");
    screen_->keyWith("Control_L", "Return");
    int last = runnerCell(), steps = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            const int now = runnerCell();
            if (now >= 0 && now != last) ++steps, last = now;
            return steps >= 5;
        },
        10s))
        << "the runner stopped";
    EXPECT_EQ(screen_->windowTitled(kBoxTitle, game_), 0u) << "a press was judged";
}

// X11 cannot place or show a window 105002 pixels wide: the stored cell size reads as the default.
TEST_F(NativeGame, ACellSizeTooLargeForX11StartsAtTheDefault) {
    std::ofstream(settingsPath()) << "[nastav]\nlupa=5000\n[anastav]\nleft=20\ntop=20\n";
    start();  // the window of the default size, at the stored place
    EXPECT_TRUE(waitStrip(kWhite)) << "the strip is not white once shown";
    screen_->key("Escape");
    ASSERT_TRUE(exited(10s));
    EXPECT_NE(readFile(settingsPath()).find("lupa=5000"), std::string::npos)
        << "the stored cell size stays for the player to change";
}

// A place that left 20 × 1 pixels of the strip in a corner of the screen (a screen made smaller
// under it): the strip starts centred, and the place is stored so.
TEST_F(NativeGame, AStripLeftWithOnlyASliverOnTheScreenStartsCentred) {
    std::ofstream(settingsPath()) << "[anastav]\nleft=1003\ntop=766\n";
    const Rect centred{406, 370, 406 + 212, 370 + 27};
    start({}, centred);
    EXPECT_TRUE(
        waitUntil([&] { return Strip(*screen_, centred, 10).background() == kWhite; }, 10s));
    screen_->key("Escape");
    ASSERT_TRUE(exited(10s));
    EXPECT_NE(readFile(settingsPath()).find("left=406\ntop=370\n"), std::string::npos)
        << readFile(settingsPath());
}

TEST_F(NativeGame, AHitAndAMissPutTheNameInTheTable) {
    start();
    ASSERT_TRUE(waitUntil([&] { return runnerCell() == 10; }, 15s));
    screen_->key("Return");  // a hit: the next countdown starts
    ASSERT_TRUE(waitUntil(
        [&] {
            return cellsOf(strip().cells(), kRed) == std::vector<int>{7, 13};
        },
        5s));
    ASSERT_TRUE(waitUntil([&] { return runnerCell() == 3; }, 15s));
    screen_->key("Return");  // a miss ends the game

    Window box = waitForWindow(kBoxTitle);
    ASSERT_NE(box, 0u) << "no message box";
    EXPECT_TRUE(waitStrip(kBlack));
    ASSERT_TRUE(screen_->focus(box));
    screen_->key("Return");
    Window name = waitForWindow("Zadejte jméno");
    ASSERT_NE(name, 0u) << "no name dialog";
    ASSERT_TRUE(screen_->focus(name));
    screen_->type("Eva");
    screen_->key("Return");
    Window table = waitForWindow("Tabulka  nejlepších hráčů");
    ASSERT_NE(table, 0u) << "no table";
    EXPECT_EQ(screen_->rectOf(table).width(), 224);
    ASSERT_TRUE(screen_->focus(table));
    screen_->key("Escape");  // closes nothing
    screen_->key("Return");
    EXPECT_TRUE(waitGone("Tabulka  nejlepších hráčů"));
    // The game window is active again.
    EXPECT_TRUE(waitStrip(kWhite));

    const std::string file = readFile(tablePath());
    EXPECT_EQ(file.rfind("[pendlik]\nn1=xExvxa\nb1=474\nn2=xNxěxkxdxo\nb2=473\n", 0), 0u) << file;
}

// A key that waits for a held-up program (stopped here, as a busy machine holds it) counts by
// the cell the screen showed when it was pressed, not by where the runner went meanwhile. With
// the game's clock set aside (PENDLIK_JUDGE_ON_ARRIVAL) the same key is a miss whenever the
// runner's due tick runs before the key, as it does on resuming.
TEST_F(NativeGame, AKeyHeldUpPastATickCountsByTheCellShownWhenItWasPressed) {
    start();
    // Stopped with the runner on the target in the 200 ms round, the screen showing it still.
    for (int tries = 0;; ++tries) {
        ASSERT_LT(tries, 5) << "could not stop the game with the runner on the target";
        ASSERT_TRUE(waitUntil([&] { return runnerCell() == 10; }, 15s, 0ms));
        ASSERT_EQ(kill(pid_, SIGSTOP), 0);
        if (runnerCell() == 10) break;
        kill(pid_, SIGCONT);
    }
    screen_->key("Return");              // the X server stamps it now
    std::this_thread::sleep_for(450ms);  // the next tick is due, and the one after
    ASSERT_EQ(kill(pid_, SIGCONT), 0);
    // A hit starts the next countdown; a miss would end the game with its box.
    EXPECT_TRUE(waitUntil(
        [&] {
            return cellsOf(strip().cells(), kRed) == std::vector<int>{7, 13};
        },
        5s));
    EXPECT_EQ(screen_->windowTitled("Pendlik", game_), 0u) << "judged a miss";
}

TEST_F(NativeGame, TheMenuChangesTheScaleAndTheHelpTakesTheFocus) {
    start();
    screen_->click(kWindow.left + 100, kWindow.top + 5, 3);
    // The menu has the keyboard: the third item is "Nastavení...".
    for (int i = 0; i < 3; ++i) screen_->key("Down");
    screen_->key("Return");
    Window settings = waitForWindow("Nastavení");
    ASSERT_NE(settings, 0u) << "no settings dialog";
    EXPECT_TRUE(waitStrip(kBlack));
    ASSERT_TRUE(screen_->focus(settings));
    screen_->type("20");  // replaces the selected value
    screen_->key("Return");
    ASSERT_TRUE(waitGone("Nastavení"));
    const Rect bigger{20, 20, 20 + 21 * 20 + 2, 20 + 20 + 17};
    ASSERT_TRUE(waitUntil([&] { return screen_->windowAt(bigger) != 0; }, 5s));
    EXPECT_NE(readFile(settingsPath()).find("[nastav]\nlupa=20\n"), std::string::npos);

    // "?" opens help, which takes the focus: the strip turns black until the game has it again.
    Strip big(*screen_, bigger, 20);
    EXPECT_TRUE(waitUntil([&] { return big.background() == kWhite; }, 5s));
    screen_->click(bigger.left + 4, bigger.top + 4);
    Window help = waitForWindow("Nápověda Pendlik 1.0");
    ASSERT_NE(help, 0u) << "no help window";
    EXPECT_TRUE(waitUntil([&] { return big.background() == kBlack; }, 5s));
    ASSERT_TRUE(screen_->focus(screen_->windowAt(bigger)));
    EXPECT_TRUE(waitUntil([&] { return big.background() == kWhite; }, 5s));
}

// Without a window manager nobody gives the focus back when the help window closes: "Zavřít"
// makes the game window the active one again, and its keys reach the game.
TEST_F(NativeGame, TheHelpWindowsCloseButtonGivesTheGameTheFocusBack) {
    start();
    ASSERT_TRUE(waitStrip(kWhite));
    screen_->click(kWindow.left + 4, kWindow.top + 4);  // "?"
    const Window help = waitForWindow("Nápověda Pendlik 1.0");
    ASSERT_NE(help, 0u) << "no help window";
    ASSERT_TRUE(waitStrip(kBlack)) << "the help window did not take the focus";
    const Rect at = screen_->rectOf(help);
    screen_->click(at.right - 40, at.bottom - 16);  // "Zavřít"
    ASSERT_TRUE(waitGone("Nápověda Pendlik 1.0"));
    EXPECT_TRUE(waitStrip(kWhite)) << "the game window is not active again";
    // A key goes to the game: Esc closes it.
    screen_->key("Escape");
    EXPECT_TRUE(exited(10s)) << "the key did not reach the game";
}

// The X server hands a key to whichever window has the input focus, a window
// behind a modal one too: the game must turn it away itself.
TEST_F(NativeGame, AKeySentStraightToTheGameWindowBehindTheTableChangesNothing) {
    start();
    ASSERT_TRUE(
        waitUntil([&] { return cellsOf(strip().cells(), kRed) == std::vector<int>{10}; }, 10s))
        << "the countdown did not end";
    screen_->click(kWindow.left + 100, kWindow.top + 5, 3);
    for (int i = 0; i < 4; ++i) screen_->key("Down");  // "Tabulka..."
    screen_->key("Return");
    Window table = waitForWindow("Tabulka  nejlepších hráčů");
    ASSERT_NE(table, 0u) << "no table";
    ASSERT_TRUE(screen_->focus(game_));
    // Enter would judge the round (the end box), P pause it, Esc close the game.
    for (const char* key : {"Return", "p", "Return", "Escape"}) screen_->key(key);
    EXPECT_FALSE(exited(2s)) << "Esc closed the game behind the table";
    EXPECT_EQ(screen_->windowTitled(kBoxTitle, game_), 0u) << "a box opened behind the table";
    ASSERT_TRUE(screen_->focus(table));
    screen_->key("Return");
    ASSERT_TRUE(waitGone("Tabulka  nejlepších hráčů"));
    // The round runs on, neither paused nor ended.
    EXPECT_TRUE(waitUntil([&] { return runnerCell() == 0; }, 15s));
    EXPECT_TRUE(waitUntil([&] { return runnerCell() == 20; }, 15s));
    EXPECT_EQ(screen_->windowTitled(kBoxTitle, game_), 0u);
}

TEST_F(NativeGame, DraggedThenEndedWithTheSessionItRemembersThePlace) {
    start();
    dragTo70And50();
    // The end of the desktop session (a termination signal) closes it as Esc does.
    kill(pid_, SIGTERM);
    ASSERT_TRUE(exited(10s));
    EXPECT_NE(readFile(settingsPath()).find(kDraggedPlace), std::string::npos)
        << readFile(settingsPath());
}

TEST_F(NativeGame, DraggedThenLeftByItsXServerItRemembersThePlace) {
    startOnItsOwnXServer();
    dragTo70And50();
    // Wait until the game has taken the release, or the drag would still be in hand.
    ASSERT_TRUE(screen_->ping(game_, 5s));
    endItsOwnXServer();
    ASSERT_TRUE(exited(10s)) << "pendlik outlived its X server";
    EXPECT_NE(readFile(settingsPath()).find(kDraggedPlace), std::string::npos)
        << readFile(settingsPath());
}

// On X11 the middle button pastes the selection; on a server where no program holds one, a
// middle click on the help text brought pendlik down.
TEST_F(NativeGame, AMiddleClickOnTheHelpTextWithNoSelectionAnywhereLeavesItRunning) {
    startOnItsOwnXServer();
    screen_->click(kWindow.left + 100, kWindow.top + 5, 3);
    for (int i = 0; i < 5; ++i) screen_->key("Down");  // "Nápověda..."
    screen_->key("Return");
    const Window help = waitForWindow("Nápověda Pendlik 1.0");
    ASSERT_NE(help, 0u) << "no help window";
    ASSERT_TRUE(screen_->focus(help));
    const Rect at = screen_->rectOf(help);
    // Over the whole text, from its first lines to the space below its last.
    for (int y = 20; y <= 310; y += 30) {
        for (int x = 40; x <= 400; x += 120) screen_->click(at.left + x, at.top + y, 2);
    }
    screen_->moveMouse(at.left + 100, at.top + 60);
    screen_->button(2, true);
    screen_->moveMouse(at.left - 20, at.top - 20);  // released outside the window
    screen_->button(2, false);
    EXPECT_TRUE(screen_->ping(help, 5s));
    EXPECT_FALSE(exited(0ms)) << "pendlik ended";
}

// Another copy of the program stopped in its turn at a store: it holds the store's lock and
// does nothing more until it is let go.
class StoppedLockHolder {
public:
    explicit StoppedLockHolder(const fs::path& lock) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        stopped_ = pid_ > 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    ~StoppedLockHolder() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;
    bool stopped() const { return stopped_; }

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

// A pipe or a folder at both lock paths: the game starts, and Esc's write of the place is
// refused with its error box at once, not after a long freeze; the file stays as it was.
TEST_F(NativeGame, APipeOrAFolderAtTheLockPathsIsReportedAndHangsNothing) {
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a folder");
        fs::create_directories(tablePath().parent_path());
        for (const fs::path& lock : {fs::path(settingsPath().string() + ".lock"),
                                     fs::path(tablePath().string() + ".lock")}) {
            fs::remove_all(lock);
            if (pipe) {
                ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
            } else {
                fs::create_directory(lock);
            }
        }
        const std::string before = readFile(settingsPath());
        start();
        screen_->key("Escape");
        const Window box = waitForWindow(kBoxTitle);
        ASSERT_NE(box, 0u) << "no error box";
        EXPECT_FALSE(exited(0ms));
        ASSERT_TRUE(screen_->focus(box));
        screen_->key("Return");
        ASSERT_TRUE(exited(10s));
        EXPECT_EQ(readFile(settingsPath()), before);
    }
}

// A copy stopped while it holds the table's lock: this copy's save waits for it with its window
// answering, then is refused with the error box; the table keeps what it had.
TEST_F(NativeGame, ASaveWaitingForAStoppedCopyIsRefusedAndLosesNothing) {
    fs::create_directories(tablePath().parent_path());
    const std::string table = "; the table as it was\n[pendlik]\nn1=xAxdxa\nb1=513\n";
    std::ofstream(tablePath()) << table;
    start();
    StoppedLockHolder holder(tablePath().string() + ".lock");
    ASSERT_TRUE(holder.stopped());
    ASSERT_TRUE(waitUntil([&] { return runnerCell() == 10; }, 15s));
    screen_->key("Return");  // a hit
    ASSERT_TRUE(waitUntil([&] { return runnerCell() == 3; }, 20s));
    screen_->key("Return");  // a miss ends the game with 1 point
    Window box = waitForWindow(kBoxTitle);
    ASSERT_NE(box, 0u) << "no message box";
    ASSERT_TRUE(screen_->focus(box));
    screen_->key("Return");
    const Window name = waitForWindow("Zadejte jméno");
    ASSERT_NE(name, 0u) << "no name dialog";
    ASSERT_TRUE(screen_->focus(name));
    screen_->type("Eva");
    screen_->key("Return");
    // While the save waits for the turn, the game's windows answer.
    EXPECT_TRUE(screen_->ping(game_, 2s)) << "the game window does not answer";
    box = waitForWindow(kBoxTitle);
    ASSERT_NE(box, 0u) << "no error box";
    EXPECT_EQ(screen_->windowTitled("Tabulka  nejlepších hráčů", game_), 0u)
        << "the table shows a row that was not saved";
    EXPECT_EQ(readFile(tablePath()), table);
    ASSERT_TRUE(screen_->focus(box));
    screen_->key("Return");
    EXPECT_TRUE(waitStrip(kWhite));
}

// Under a file-size limit smaller than the settings file, Esc's write fails with its error box
// (the kernel's SIGXFSZ does not end the program), and the file stays whole.
TEST_F(NativeGame, AFileSizeLimitIsARefusedWriteWithItsBox) {
    const std::string settings = "; " + std::string(1000, 'x') + "\n[anastav]\nleft=20\ntop=20\n";
    std::ofstream(settingsPath()) << settings;
    start([] {
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 200;
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
    });
    screen_->key("Escape");
    const Window box = waitForWindow(kBoxTitle);
    ASSERT_NE(box, 0u) << "no error box";
    ASSERT_TRUE(screen_->focus(box));
    screen_->key("Return");
    ASSERT_TRUE(exited(10s));
    EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << "status " << status_;
    EXPECT_EQ(readFile(settingsPath()), settings);
}

// Killed at any moment after Esc, the game leaves the old place or the new one, never the new
// left with the old top: the stored "0x14" is written back as "20".
TEST_F(NativeGame, AKillAfterEscNeverTearsThePlace) {
    const std::string before = "[anastav]\nleft=0x14\ntop=0x14\n";
    const std::string after = "[anastav]\nleft=20\ntop=20\n";
    int written = 0;
    for (int delay = 0; delay <= 40; delay += 2) {
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms after Esc");
        std::ofstream(settingsPath()) << before;
        start();
        screen_->key("Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(pid_, SIGKILL);
        ASSERT_TRUE(exited(10s));
        const std::string file = readFile(settingsPath());
        EXPECT_TRUE(file == before || file == after) << file;
        written += file == after;
    }
    std::cerr << written << " of 21 kills came after the write\n";
}

// A configuration folder whose name is not UTF-8 (a byte of another encoding): the place is read
// from the settings file in that very folder and written back there, and no other folder appears.
TEST_F(NativeGame, AConfigFolderNamedInOtherBytesThanUtf8IsUsedAsItIs) {
    const fs::path config = home_ / "caf\xe9";
    fs::create_directories(config / "pendlik");
    std::ofstream(config / "pendlik/Pendlik.dat") << "[anastav]\nleft=0x14\ntop=0x14\n";
    fs::remove(settingsPath());
    start([&] { setenv("XDG_CONFIG_HOME", config.c_str(), 1); });  // the window at (20, 20)
    screen_->key("Escape");
    ASSERT_TRUE(exited(10s));
    EXPECT_EQ(readFile(config / "pendlik/Pendlik.dat"), "[anastav]\nleft=20\ntop=20\n");
    for (const auto& entry : fs::directory_iterator(home_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "config" || name == "data" || name == "caf\xe9" || name == "log")
            << "a folder or file beside: " << name;
    }
}

// Openbox on the display of DISPLAY while it lives, and what it says of the windows it frames:
// the clients it manages (_NET_CLIENT_LIST) and their frames (_NET_FRAME_EXTENTS).
class Openbox {
public:
    Openbox() {
        pid_ = fork();
        if (pid_ == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        display_ = XOpenDisplay(nullptr);
    }
    ~Openbox() {
        if (display_) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    // Whether it has taken the screen (its check window on the root).
    bool running() {
        return display_ &&
               !cardinals(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK").empty();
    }

    // The managed client window titled `title`, or 0.
    Window client(const std::string& title) {
        for (const unsigned long window :
             cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST")) {
            if (titleOf(window) == title) return window;
        }
        return 0;
    }
    // The client window's rectangle on the screen, and with its frame.
    Rect inside(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return {};
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y, x + attributes.width, y + attributes.height};
    }
    Rect framed(Window window) {
        const auto extents = cardinals(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
        if (extents.size() != 4) return {};
        const Rect r = inside(window);
        return {r.left - int(extents[0]), r.top - int(extents[2]), r.right + int(extents[1]),
                r.bottom + int(extents[3])};
    }

private:
    std::vector<unsigned long> cardinals(Window window, const char* name) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            out.assign(values, values + count);
        }
        if (data) XFree(data);
        return out;
    }
    std::string titleOf(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0,
                               1024, False, XInternAtom(display_, "UTF8_STRING", False), &type,
                               &format, &count, &after, &data) == Success &&
            data)
            title.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        return title;
    }

    pid_t pid_ = -1;
    Display* display_ = nullptr;
};

// Under a window manager (openbox): the help window, the settings dialog and the table open
// centred on the screen with their frames, and a dialog whose caption would not fit between
// the frame's icon and its buttons is made wider than its design.
TEST_F(NativeGame, UnderAWindowManagerTheWindowsAreCentredWithTheirFramesAndCaptionsFit) {
    if (system("command -v openbox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openbox is not installed";
    ownServer_ = std::make_unique<OwnXServer>();
    screen_ = std::make_unique<Screen>();
    Openbox openbox;
    ASSERT_TRUE(waitUntil([&] { return openbox.running(); }, 20s, 20ms)) << "openbox did not start";
    launch();
    Window game = 0;
    ASSERT_TRUE(waitUntil([&] { return (game = openbox.client("Pendlik")) != 0; }, 20s, 10ms));
    ASSERT_TRUE(waitUntil([&] { return openbox.inside(game).left == 20; }, 10s, 10ms))
        << openbox.inside(game);
    const auto centred = [&](Window window) -> bool {
        const Rect frame = openbox.framed(window);
        return frame.width() > 0 && std::abs((frame.left + frame.right) - 1024) <= 2 &&
               std::abs((frame.top + frame.bottom) - 768) <= 2;
    };
    struct Opened {
        const char* title;
        std::function<void()> open;
        int designWidth;
    };
    const auto fromMenu = [&](int downs) {
        return [this, downs] {
            screen_->click(kWindow.left + 100, kWindow.top + 5, 3);
            // The menu opens below the pointer, over the black screen; keys before it are lost.
            const int belowX = kWindow.left + 110, belowY = kWindow.bottom + 20;
            ASSERT_TRUE(waitUntil([&] { return screen_->pixel(belowX, belowY) != kBlack; }, 10s));
            for (int i = 0; i < downs; ++i) screen_->key("Down");
            screen_->key("Return");
        };
    };
    // Each closes with the game window active again, which the next one opens from.
    for (const Opened& o : {
             Opened{"Nastavení", fromMenu(3), 160},
             Opened{"Tabulka  nejlepších hráčů", fromMenu(4), 224},
             Opened{"Nápověda Pendlik 1.0",
                    [this] { screen_->click(kWindow.left + 4, kWindow.top + 4); }, 457},
         }) {
        SCOPED_TRACE(o.title);
        o.open();
        Window window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = openbox.client(o.title)) != 0; }, 10s, 10ms));
        EXPECT_TRUE(waitUntil([&]() -> bool { return centred(window); }, 10s, 10ms))
            << openbox.framed(window) << " on 1024 × 768";
        if (o.designWidth != 457) {
            EXPECT_GT(openbox.inside(window).width(), o.designWidth) << "the caption has no room";
        }
        // "Zavřít" closes the help window (its text has the keys), Enter the dialogs.
        if (o.designWidth == 457) {
            const Rect at = openbox.inside(window);
            screen_->click(at.right - 40, at.bottom - 16);
        } else {
            screen_->key("Return");
        }
        EXPECT_TRUE(waitUntil([&] { return openbox.client(o.title) == 0; }, 10s, 10ms));
    }
}

// A Wayland compositor of the test's own (weston's headless back end), for as long as it lives.
class Weston {
public:
    Weston() {
        std::string pattern = (fs::temp_directory_path() / "pendlik-weston-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        runtime_ = pattern;
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execlp("weston", "weston", "--backend=headless-backend.so", "--socket=wayland-test",
                   "--idle-time=0", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Weston() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!runtime_.empty()) fs::remove_all(runtime_, ignored);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool listening() const { return fs::exists(runtime_ / "wayland-test"); }
    // What a program of a Wayland desktop finds in its environment.
    void enter() const {
        unsetenv("QT_QPA_PLATFORM");
        setenv("XDG_SESSION_TYPE", "wayland", 1);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    }

private:
    fs::path runtime_;
    pid_t pid_ = -1;
};

// Weston, and Qt's Wayland platform (Debian's qt6-wayland).
bool canRunWayland() {
    return system("command -v weston >/dev/null 2>&1") == 0 &&
           system(
               "dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null | grep -q 'ok installed'") ==
               0;
}

// On a Wayland desktop with XWayland (DISPLAY set, here the test's X server) the game runs on
// X, where it places its window and every key and the menu reach it; without XWayland it runs
// on Wayland and still closes as a player closes it, its place kept.
TEST_F(NativeGame, OnAWaylandDesktopItPrefersXWaylandAndRunsWithoutIt) {
    if (!canRunWayland()) GTEST_SKIP() << "weston or Qt's Wayland platform is not installed";
    Weston weston;
    ASSERT_TRUE(waitUntil([&] { return weston.listening(); }, 20s, 20ms)) << "weston did not start";
    start([&] { weston.enter(); });  // its window on the X server, at its place
    ASSERT_TRUE(waitStrip(kWhite));
    screen_->click(kWindow.left + 100, kWindow.top + 5, 3);
    for (int i = 0; i < 4; ++i) screen_->key("Down");  // "Tabulka..."
    screen_->key("Return");
    const Window table = waitForWindow("Tabulka  nejlepších hráčů");
    ASSERT_NE(table, 0u) << "the right button's menu did not open";
    screen_->key("Return");
    ASSERT_TRUE(waitGone("Tabulka  nejlepších hráčů"));
    screen_->key("Escape");  // the first key after the table
    ASSERT_TRUE(exited(10s)) << "the key after the table did not reach the game";

    // No XWayland: the Wayland platform.
    std::ofstream(settingsPath()) << "[anastav]\nleft=33\ntop=44\n";
    launch([&] {
        weston.enter();
        unsetenv("DISPLAY");
    });
    EXPECT_FALSE(exited(2s)) << "pendlik did not run on Wayland";
    kill(pid_, SIGTERM);  // as the end of the desktop session closes it
    ASSERT_TRUE(exited(10s));
    EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << "status " << status_;
    EXPECT_NE(readFile(settingsPath()).find("left=33\ntop=44\n"), std::string::npos)
        << readFile(settingsPath());
}

// On a screen of 320 × 200 pixels the help window and the table fit the screen, "Zavřít" on it: a
// click there closes the window.
TEST_F(NativeGame, OnATinyScreenTheHelpWindowTheTableAndTheirCloseButtonsAreOnTheScreen) {
    startOnItsOwnXServer("320x200x24");
    struct Opened {
        const char* title;
        std::function<void()> open;
    };
    for (const Opened& o : {
             Opened{"Nápověda Pendlik 1.0",
                    [this] { screen_->click(kWindow.left + 4, kWindow.top + 4); }},
             // Taller than the screen.
             Opened{"Tabulka  nejlepších hráčů",
                    [this] {
                        ASSERT_TRUE(screen_->focus(game_));
                        screen_->click(kWindow.left + 100, kWindow.top + 5, 3);
                        for (int i = 0; i < 4; ++i) screen_->key("Down");  // "Tabulka..."
                        screen_->key("Return");
                    }},
         }) {
        SCOPED_TRACE(o.title);
        o.open();
        const Window window = waitForWindow(o.title);
        ASSERT_NE(window, 0u) << "not shown";
        const Rect at = screen_->rectOf(window);
        EXPECT_GE(at.left, 0) << at;
        EXPECT_GE(at.top, 0) << at;
        EXPECT_LE(at.right, 320) << at;
        EXPECT_LE(at.bottom, 200) << at;
        screen_->click(at.right - 40, at.bottom - 16);  // "Zavřít", in the lower right corner
        EXPECT_TRUE(waitGone(o.title));
    }
}

// An X server that takes the connection and never answers: one line and exit status 1 within a
// few seconds, as with no display at all.
TEST(NativeStart, ADisplayThatNeverAnswersGetsOneLineAndExitOne) {
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    int number = 0;
    for (int n = 50; n < 100 && number == 0; ++n) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) number = n;
    }
    ASSERT_NE(number, 0) << "no free X port";
    ASSERT_EQ(listen(server, 8), 0);
    char pattern[] = "/tmp/pendlik-qt-e2e-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path home = pattern;
    const std::string log = (home / "log").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("DISPLAY", ("127.0.0.1:" + std::to_string(number)).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        freopen(log.c_str(), "w", stderr);
        execl(PENDLIK_BINARY, "pendlik", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30s, 10ms);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(server);
    EXPECT_TRUE(ended) << "pendlik still waits for the display";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(readFile(log), "pendlik: no display; run it from a desktop session\n");
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

}  // namespace e2e
