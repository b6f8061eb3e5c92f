// The session's host on Qt: the windows, the screen and activation.
#include "qt/program.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/error.h"
#include "qt/app.h"
#include "qt/game_window.h"
#include "qt/help_window.h"
#include "qt/name_dialog.h"
#include "qt/settings_dialog.h"
#include "qt/store_lock.h"
#include "qt/table_window.h"

namespace pendlik {

Program::Program(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores)
    : runner_(kFirstIntervalPerStep, [this] { guarded([&] { session_.runnerTick(); }); }),
      countdown_(kCountdownMs, [this] { guarded([&] { session_.countdownTick(); }); }),
      game_(std::make_unique<GameWindow>(*this)),
      // Kept for the fairness benchmark (bench/fair), which plays the old
      // rule beside the new one; see judgeOnArrival_.
      judgeOnArrival_(qEnvironmentVariableIsSet("PENDLIK_JUDGE_ON_ARRIVAL")),
      session_(runner_, countdown_, *this, std::move(settings), std::move(scores),
               judgeOnArrival_ ? nullptr : &clock_),
      canPlace_(!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
    // The game runs until the session ends it, whichever windows close.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Program::focusWindowChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &Program::applicationStateChanged);
    // The end of the desktop session closes the game as any close does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Program::closeFromOutside);
    // A monitor unplugged or a screen made smaller may leave the strip where
    // the player cannot reach it.
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    // Qt moves the windows off a removed screen after this signal: the check waits for that.
    connect(qApp, &QGuiApplication::screenRemoved, this, &Program::screensChanged,
            Qt::QueuedConnection);
    // While a store waits for its turn, the game window goes on painting and
    // the timers ticking; the player's input waits for the store.
    StoreLock::handleEventsWhileWaiting(true);
}

void Program::closeFromOutside() {
    guarded([&] { session_.close(); });
}

void Program::closeOnSignal() {
    signalled_ = true;
    // Ended on a signal, the program does not wait on another copy's turn: a
    // write that would is refused (and said on the standard error output).
    StoreLock::stopWaiting(true);
    closeFromOutside();
}

Program::~Program() {
    StoreLock::stopWaiting(false);
}

std::int64_t MonotonicClock::ms() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

KeyTime Program::keyTime(std::uint64_t stamp) const {
    // A platform that stamps nothing gives 0; a local X server's stamps are
    // the monotonic clock's low 32 bits, taken a moment before now, and a
    // remote server's land anywhere on a 49-day round, seldom within the few
    // seconds a key may wait.
    if (judgeOnArrival_ || stamp == 0 || stamp > UINT32_MAX) return std::nullopt;
    return keyTimeOn(clock_.ms(), static_cast<std::uint32_t>(stamp));
}

void Program::start() {
    guarded([&] { session_.start(); });
}

// The help window is a peer of the game window, which either can cover; the
// modal windows are the game window's children, which it deletes.
HelpWindow& Program::helpWindow() {
    if (!help_) {
        help_ = std::make_unique<HelpWindow>();
        // Without a window manager nobody else gives the focus back: the game
        // window takes it again, so that the player's keys reach it.
        connect(help_->closeButton(), &QPushButton::clicked, game_.get(), [this] {
            if (game_->isVisible()) game_->activateWindow();
        });
    }
    return *help_;
}

SettingsDialog& Program::settingsDialog() {
    if (!settings_) {
        settings_ = new SettingsDialog(game_.get());
        connect(settings_, &SettingsDialog::confirmed, this, &Program::confirmScale);
    }
    return *settings_;
}

TableWindow& Program::tableWindow() {
    if (!table_) table_ = new TableWindow(game_.get());
    return *table_;
}

NameDialog& Program::nameDialog() {
    if (!name_) name_ = new NameDialog(game_.get());
    return *name_;
}

void Program::focusWindowChanged(QWindow* window) {
    // Another program's window (none of ours has the focus) and menus change nothing.
    if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
    guarded([&] { session_.windowActivated(window == game_->windowHandle()); });
}

void Program::applicationStateChanged(Qt::ApplicationState state) {
    guarded([&] { session_.applicationActivation(state == Qt::ApplicationActive); });
}

void Program::callAfterEvents() {
    QMetaObject::invokeMethod(
        this, [this] { guarded([&] { session_.afterEvents(); }); }, Qt::QueuedConnection);
}

void Program::confirmScale(std::int32_t value) {
    if (session_.confirmScale(value)) settings_->accept();
}

void Program::repaint() {
    game_->repaintChanged();
}

void Program::resize(const Layout& layout) {
    game_->setFixedSize(std::min(game_->logicalSize(layout.width()), QWIDGETSIZE_MAX),
                        std::min(game_->logicalSize(layout.height()), QWIDGETSIZE_MAX));
}

int Program::dpi() {
    return qRound(Layout::kDesignDpi * game_->ratio());
}

std::int64_t Program::shownSize(std::int64_t pixels) {
    return game_->shownSize(pixels);
}

void Program::moveTo(Point place) {
    place_ = place;
    if (canPlace_) game_->move(game_->toLogical(place.x), game_->toLogical(place.y));
}

Point Program::place() {
    if (!canPlace_) return place_;
    return {game_->toDevice(game_->x()), game_->toDevice(game_->y())};
}

void Program::showGameWindow() {
    game_->show();
    game_->raise();
    game_->activateWindow();
}

void Program::endProgram() {
    ended_ = true;
    if (help_) help_->hide();
    game_->hide();
    QCoreApplication::quit();
}

std::int64_t Program::screenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? game_->toDevice(screen->geometry().width()) : 0;
}

std::int64_t Program::screenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? game_->toDevice(screen->geometry().height()) : 0;
}

bool Program::onAnyMonitor(const Rect& rect) {
    const std::vector<Rect> all = monitors();
    return std::any_of(all.begin(), all.end(),
                       [&](const Rect& monitor) { return !rect.intersect(monitor).empty(); });
}

std::vector<Rect> Program::monitors() {
    std::vector<Rect> out;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        out.push_back({game_->toDevice(g.x()), game_->toDevice(g.y()),
                       game_->toDevice(g.x() + g.width()), game_->toDevice(g.y() + g.height())});
    }
    return out;
}

void Program::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &Program::screensChanged);
}

void Program::screensChanged() {
    if (ended_) return;
    guarded([&] { session_.screensChanged(); });
}

std::int64_t Program::largestWindow() {
    // An X11 window's width and height are 16-bit, and so is its place.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) return 32767;
    return SessionHost::largestWindow();
}

void Program::showMessage(TextView text) {
    messageBox(text);
}

void Program::showError(TextView text) {
    if (signalled_) {
        std::fprintf(stderr, "pendlik: %s\n", qPrintable(qs(withFullStop(Text(text)))));
        return;
    }
    errorBox(text);
}

Text Program::askName() {
    return nameDialog().ask();
}

void Program::showTable() {
    tableWindow().showModal(session_.table());
}

bool Program::askScale() {
    return settingsDialog().ask(session_.settingsField());
}

void Program::showHelp() {
    helpWindow().open();
}

void Program::showMenu(Point at) {
    game_->openMenu(QPoint(game_->toLogical(at.x), game_->toLogical(at.y)));
}

}  // namespace pendlik
