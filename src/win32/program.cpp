// One run of the program on Win32: the session's windows, boxes and screen.
#include "win32/program.h"

#include "win32/help_window.h"
#include "win32/ids.h"
#include "win32/name_dialog.h"
#include "win32/settings_dialog.h"
#include "win32/table_window.h"

namespace pendlik {

namespace {

// PENDLIK_JUDGE_ON_ARRIVAL set: every press is judged by the runner as it
// stands when the key is handled, as the game did before it judged by the
// key's time. Kept for the fairness benchmark (bench/fair), which plays both
// rules side by side; the game itself never sets it.
bool judgeOnArrival() {
    return GetEnvironmentVariableW(L"PENDLIK_JUDGE_ON_ARRIVAL", nullptr, 0) > 0;
}

}  // namespace

PerformanceClock::PerformanceClock() {
    LARGE_INTEGER frequency{};
    // Never fails on Windows XP and later.
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
        frequency_ = frequency.QuadPart;
    }
}

std::int64_t PerformanceClock::ms() const {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    const std::int64_t c = count.QuadPart;
    return c / frequency_ * 1000 + c % frequency_ * 1000 / frequency_;
}

Program::Program(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores)
    : game_(*this),
      runnerTimer_(game_.hwnd(), ids::kRunnerTimer, kFirstIntervalPerStep, /*precise=*/true),
      countdownTimer_(game_.hwnd(), ids::kCountdownTimer, kCountdownMs),
      session_(runnerTimer_, countdownTimer_, *this, std::move(settings), std::move(scores),
               judgeOnArrival() ? nullptr : &clock_) {
    ui::App::setMainForm(game_.hwnd(), this);
}

Program::~Program() {
    ui::App::setMainForm(nullptr, nullptr);
}

void Program::repaint() {
    game_.repaintChanged();
}

void Program::resize(const Layout& layout) {
    game_.resizeTo(layout);
}

void Program::moveTo(Point place) {
    game_.moveTo(place);
}

Point Program::place() {
    return game_.place();
}

void Program::showGameWindow() {
    game_.showFirst();
}

void Program::endProgram() {
    DestroyWindow(game_.hwnd());
}

std::int64_t Program::screenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

std::int64_t Program::screenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

bool Program::onAnyMonitor(const Rect& rect) {
    return GameWindow::onAnyMonitor(rect);
}

std::int64_t Program::largestShownPart() {
    return GameWindow::largestShownPart();
}

void Program::showMessage(TextView text) {
    ui::App::message(game_.hwnd(), ui::wide(text));
}

void Program::showError(TextView text) {
    ui::App::error(ui::wide(text));
}

Text Program::askName() {
    return others_.name ? others_.name->ask() : Text();
}

void Program::showTable() {
    if (others_.table) others_.table->showModal();
}

bool Program::askScale() {
    const bool wasBeyondShown = game_.beyondShown();
    const bool ok = others_.settings && others_.settings->showModal() == ui::kModalOk;
    game_.takeActivationLater(wasBeyondShown);
    return ok;
}

void Program::showHelp() {
    if (others_.help) others_.help->show();
}

void Program::showMenu(Point at) {
    game_.openMenu(at);
}

void Program::callAfterEvents() {
    PostMessageW(game_.hwnd(), ui::kAfterEvents, 0, 0);
}

void Program::windowActivated(HWND window) {
    session_.windowActivated(window == game_.hwnd());
}

}  // namespace pendlik
