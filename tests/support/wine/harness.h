// End-to-end harness: runs Pendlik.exe under Wine on an X display, acts on it with real key and
// mouse events, reads its pixels from the screen and its windows and registry through probe.exe.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen.h"
#include "win32/window_classes.h"

namespace e2e {

// The class names of the program's windows, as it registers them.
namespace window_class = pendlik::window_class;

// Where the win32 build put Pendlik.exe and probe.exe (PENDLIK_WIN32_DIR overrides).
std::filesystem::path win32BuildDir();
// probe.exe in that build.
std::filesystem::path probeExe();

// Whether Wine's output tells that it failed to start a process at all, before the program ran:
// a line that start-failures, beside the harness, lists. Only a start so failed, one that showed no
// sign of the program's life, is made again.
bool wineFailedToStart(const std::string& wineOutput);
// How many starts a process gets in all when Wine fails to start it.
inline constexpr int kWineStarts = 3;
// An absolute Unix path as Windows programs under Wine see it: on drive Z:, with backslashes.
std::string winePath(const std::filesystem::path& path);

struct WinWindow {
    unsigned long long hwnd = 0;
    unsigned pid = 0;  // the Windows process id, not the Unix one
    bool visible = false;
    Rect rect;    // the whole window
    Rect client;  // its client area; Wine's X window covers this one when Windows draws a frame
    std::string className;
    std::string title;
    unsigned long long owner = 0;  // the window that owns it, 0 for none
    bool enabled = false;
    unsigned long style = 0;
    unsigned long exStyle = 0;
};

// What a multi-line edit control shows of its text.
struct EditView {
    bool scrollBar = false;  // a vertical one
    int lines = 0;           // wrapped lines of its text
    int firstShown = 0;      // the first line in view
    int lineHeight = 0;
    int lastTop = 0;  // the top of its last character, in its client area
    int height = 0;   // of its client area
    bool lastShown() const { return lastTop >= 0 && lastTop + lineHeight <= height; }
};

struct WinChild {
    unsigned long long hwnd = 0;
    unsigned long long parent = 0;
    int id = 0;
    bool visible = false;
    bool enabled = false;
    bool focused = false;
    Rect rect;
    std::string className;
    std::string text;
};

struct RegValue {
    std::string name;
    std::string type;  // sz, expand_sz, dword, binary
    std::string data;  // the text, the decimal number, or hex bytes
};

// Runs probe.exe in the Wine prefix of $WINEPREFIX. Texts come back unescaped, as UTF-8.
namespace probe {
// Runs one or more commands (joined by ";" arguments); throws on any failure.
std::vector<std::string> run(const std::vector<std::string>& args);
// The top-level windows, topmost first.
std::vector<WinWindow> windows();
std::vector<WinChild> children(unsigned long long hwnd);
EditView edit(unsigned long long hwnd);
void terminate(unsigned pid);
// The system's close command to a window, as a click on its close box gives it.
void close(unsigned long long hwnd);
// Posts a WM_CHAR of the character to the window, as if the keyboard had reached it.
void postChar(unsigned long long hwnd, char16_t code);
std::optional<RegValue> regGet(const std::string& key, const std::string& name);
std::vector<RegValue> regList(const std::string& key);  // empty when the key is missing
bool regKeyExists(const std::string& key);
void regSet(const std::string& key, const std::string& name, const std::string& type,
            const std::string& data);
// A string value of `text` repeated `count` times: longer than a command line may carry.
void regSetRepeated(const std::string& key, const std::string& name, const std::string& text,
                    unsigned count);
void regDeleteValue(const std::string& key, const std::string& name);
void regDeleteKey(const std::string& key);
}  // namespace probe

// What guiprobe.exe counts of a process's GDI and USER objects; -1 where it cannot tell.
struct GuiCounts {
    long long gdiApi = -1, userApi = -1;  // GetGuiResources; Wine lacks it
    long long gdiHandles = -1;            // live GDI handles in the process's handle table
    long long windows = -1;               // windows the process owns
};
// Runs the benchmarks' guiprobe.exe (built by the win32 configuration) on a Windows process id.
GuiCounts guiCounts(unsigned windowsPid);

inline const std::string kScoresKey = "HKLM\\Software\\pendlik";
inline const std::string kUserScoresKey = "HKCU\\Software\\pendlik";

// The value of `key` in `section` of an ini text, if present.
std::optional<std::string> iniValue(const std::string& ini, const std::string& section,
                                    const std::string& key);

// Starts `argv` (searched on PATH) in the folder `cwd`, with `env` added to its environment, no
// input, and its output and errors written to the file `log`; returns its process id.
pid_t startLogged(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                  const std::filesystem::path& log,
                  const std::vector<std::pair<std::string, std::string>>& env = {});

// One run of Pendlik.exe from a fresh folder of its own holding a copy of the executable.
class GameProcess {
public:
    // `settings`: the content of Pendlik.dat beside the exe, none when absent; `exeName`: the
    // name the copy of Pendlik.exe is given.
    explicit GameProcess(const std::optional<std::string>& settings = std::nullopt,
                         const std::string& exeName = "Pendlik.exe");
    // Kills the process if it still runs; removes the folder unless `keepFolder` was called.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path settingsPath() const { return folder_ / "Pendlik.dat"; }
    std::optional<std::string> settings() const;  // Pendlik.dat as it is now
    std::string log() const;                      // Wine's output so far

    bool running();
    bool waitExit(std::chrono::milliseconds timeout);
    // Waits up to `timeout` for `shown` (its window is up), polling every `poll`. A game that
    // ended before that with a start that Wine failed (wineFailedToStart) is started again, up
    // to kWineStarts starts in all; one that ended otherwise, or runs on without showing, is
    // false.
    bool waitShown(const std::function<bool()>& shown, std::chrono::milliseconds timeout,
                   std::chrono::milliseconds poll);
    int exitStatus() const { return status_; }
    void kill();
    void keepFolder() { keep_ = true; }

private:
    void launch();

    std::filesystem::path folder_;
    std::string exeName_;
    std::string earlierStarts_;  // Wine's output of the starts it failed
    pid_t pid_ = -1;
    int status_ = -1;
    bool keep_ = false;
};

// Waits for a visible top-level window of this class (and title, when given).
std::optional<WinWindow> waitForWindow(const std::string& className,
                                       std::chrono::milliseconds timeout,
                                       const std::optional<std::string>& title = std::nullopt);
// Whether no window of this class exists any more, waiting up to `timeout`.
bool waitWindowGone(const std::string& className, std::chrono::milliseconds timeout);
// Whether no window of this class is visible any more (the program's own windows are hidden, not
// destroyed, when they close), waiting up to `timeout`.
bool waitWindowHidden(const std::string& className, std::chrono::milliseconds timeout);

}  // namespace e2e
