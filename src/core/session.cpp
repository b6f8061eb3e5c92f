// The flows of one run: start-up, the score offer, the settings, the close,
// activation and the pointer.
#include "core/session.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "core/error.h"

namespace pendlik {

namespace {

// A flag raised for a scope, down again however it ends.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

}  // namespace

std::array<MenuItem, 7> menuItems(const Game& game) {
    return {{
        {false, Command::Pause, game.pauseCaption()},
        {false, Command::NewGame, u"Nová hra"},
        {false, Command::Settings, u"Nastavení..."},
        {false, Command::Table, u"Tabulka..."},
        {false, Command::Help, u"Nápověda..."},
        {true, Command::Quit, u"-"},
        {false, Command::Quit, u"Konec"},
    }};
}

Session::Session(Timer& runnerTimer, Timer& countdownTimer, SessionHost& host,
                 std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores,
                 const Clock* clock)
    : runnerTimer_(runnerTimer),
      countdownTimer_(countdownTimer),
      host_(host),
      settings_(std::move(settings)),
      scores_(std::move(scores)),
      game_(runnerTimer, countdownTimer, *this, clock) {}

void Session::start() {
    std::optional<Text> failure;
    try {
        std::int32_t scale = settings_->readInt(kScaleSection, kScaleKey, kDefaultScale);
        if (scaleFits(scale)) {
            const Layout stored(scale, host_.dpi());
            const std::int64_t largest = host_.largestWindow();
            if (stored.width() > largest || stored.height() > largest) scale = kDefaultScale;
        }
        game_.firstShow(scale);
        const Point centred = centredPlace();
        Point at{
            settings_->readInt(kPlaceSection, kLeftKey, clampToInt(centred.x, kStoredIntBounds)),
            settings_->readInt(kPlaceSection, kTopKey, clampToInt(centred.y, kStoredIntBounds))};
        // A place left on a monitor since removed, or with only the frame on
        // one, would leave the borderless strip out of reach: centre it.
        if (!inReach(at)) at = centred;
        host_.moveTo(at);
    } catch (const Error& e) {
        failure = e.text();
    }
    // The window is there before the table's turn, which another copy may keep
    // for a while.
    host_.showGameWindow();
    if (!failure) {
        try {
            const bool goesOn = inTurn([&] {
                failure = loadTable(table_, *scores_);
                // Over a table that did not read whole, the rows wait for a later start.
                if (!failure) saveUnsaved();
            });
            if (!goesOn) return;
        } catch (const Error& e) {
            failure = e.text();
        }
    }
    if (failure) {
        // The window is shown; the game waits idle for Enter.
        showError(*failure);
        return;
    }
    game_.newGame();
}

Point Session::centredPlace() {
    const Layout l = layout();
    Point centred = l.centredOn(host_.screenWidth(), host_.screenHeight());
    // Of a window wider or taller than the system shows, the part shown
    // is centred, so that the strip is on the screen.
    const std::int64_t shown = host_.largestShownPart();
    if (l.width() > shown) centred.x = (host_.screenWidth() - shown) / 2;
    if (l.height() > shown) centred.y = (host_.screenHeight() - shown) / 2;
    return centred;
}

bool Session::inReach(Point place) {
    const Layout l = layout();
    if (!host_.onAnyMonitor(l.reachableAt(place))) return false;
    const std::vector<Rect> monitors = host_.monitors();
    return monitors.empty() || std::any_of(monitors.begin(), monitors.end(),
                                           [&](const Rect& m) { return l.grabbableOn(place, m); });
}

void Session::keepInReach() {
    if (!inReach(host_.place())) host_.moveTo(centredPlace());
}

void Session::keyPress(char16_t key, KeyTime pressedAt, bool repeat) {
    if (keyActs(kGameWindowKeys, key, repeat) && takesInput()) game_.keyPress(key, pressedAt);
}

bool Session::keyActs(int window, char16_t key, bool repeat) {
    if (!repeat) {
        firstPress_ = FirstPress{window, key, windowsChanged_};
        return true;
    }
    return firstPress_ && firstPress_->window == window && firstPress_->key == key &&
           firstPress_->windows == windowsChanged_;
}

void Session::command(Command command) {
    if (!takesInput()) return;
    switch (command) {
        case Command::Pause:
            game_.togglePause();
            break;
        case Command::NewGame:
            game_.newGame();
            break;
        case Command::Settings:
            openSettings();
            break;
        case Command::Table:
            openTable();
            break;
        case Command::Help:
            host_.showHelp();
            break;
        case Command::Quit:
            game_.quit();
            break;
    }
}

void Session::pointerPress(PointerButton button, Point at) {
    if (!takesInput() || pointerHeld()) return;
    if (button == PointerButton::Right) menuPressed_ = true;
    const Spot spot = layout().spotAt(at.x, at.y, state());
    if (button == PointerButton::Left && spot == Spot::HelpButton) {
        helpPressed_ = true;
        return;
    }
    // Only the white strip itself moves the window, not the squares, the "?"
    // button or the frame; any button moves it.
    if (spot != Spot::Strip) return;
    grab_ = at;
    dragging_ = true;
}

void Session::pointerMove(Point screen) {
    if (dragging_ && takesInput()) host_.moveTo({screen.x - grab_.x, screen.y - grab_.y});
}

void Session::pointerRelease(PointerButton button, Point at, Point screen) {
    if (!takesInput()) {
        pointerLost();
        return;
    }
    if (button == PointerButton::Left && helpPressed_) {
        helpPressed_ = false;
        if (layout().spotAt(at.x, at.y, state()) == Spot::HelpButton) host_.showHelp();
        return;
    }
    // The drag ends with the release of any button, before the menu opens.
    endDrag();
    if (button != PointerButton::Right || !menuPressed_) return;
    menuPressed_ = false;
    host_.showMenu(screen);
}

void Session::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    settings_->foresee(kPlaceSection, placeEntries());
}

void Session::pointerLost() {
    endDrag();
    helpPressed_ = false;
    menuPressed_ = false;
    touch_.reset();
}

namespace {
bool withinSlop(Point from, Point to) {
    return std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) <= kTouchSlop;
}
}  // namespace

void Session::touchDown(Point at, Point screen) {
    if (!takesInput() || pointerHeld()) return;
    touch_ = Touch{at, screen, screen};
}

void Session::touchMove(Point screen) {
    if (!touch_ || !takesInput()) return;
    touch_->screen = screen;
    if (!touch_->moved && !withinSlop(touch_->down, screen)) {
        touch_->moved = true;
        const Point at = touch_->at;
        if (layout().spotAt(at.x, at.y, state()) == Spot::Strip) {
            grab_ = at;
            dragging_ = true;
        }
    }
    pointerMove(screen);
}

void Session::touchUp(Point screen, KeyTime liftedAt) {
    if (!touch_) return;
    const Touch touch = *touch_;
    pointerLost();
    if (touch.moved || !withinSlop(touch.down, screen) || !takesInput()) return;
    if (layout().spotAt(touch.at.x, touch.at.y, state()) == Spot::HelpButton) {
        host_.showHelp();
    } else {
        keyPress(kEnter, liftedAt);
    }
}

void Session::touchHeld() {
    if (!touch_ || touch_->moved || !takesInput()) return;
    const Point screen = touch_->screen;
    pointerLost();
    host_.showMenu(screen);
}

PointerShape Session::pointerShape(Point at) const {
    const Spot spot = layout().spotAt(at.x, at.y, state());
    return spot == Spot::Strip || spot == Spot::Frame ? PointerShape::Move : PointerShape::Arrow;
}

void Session::menuKey() {
    if (!takesInput()) return;
    const Rect strip = layout().strip();
    const Point place = host_.place();
    host_.showMenu({place.x + strip.left, place.y + strip.bottom});
}

void Session::dpiChanged() {
    host_.resize(layout());
    keepInReach();
    host_.repaint();
}

std::int32_t Session::settingsField() const {
    return std::clamp(game_.scale(), 0, kMaxScale);
}

void Session::openSettings() {
    bool confirmed = false;
    modal([&] {
        const Raised open(settingsOpen_);
        confirmed = host_.askScale();
    });
    if (!confirmed || closing_) return;
    game_.rescale(confirmedScale_);
    keepInReach();
}

bool Session::confirmScale(std::int32_t value) {
    if (!settingsOpen_ || closing_) return false;
    // Written first: a refused write leaves the game as it was.
    try {
        if (!storeCall([&] { settings_->writeInt(kScaleSection, kScaleKey, value); })) return false;
    } catch (const Error& e) {
        showError(e.text());
        return false;
    }
    confirmedScale_ = value;
    return true;
}

void Session::openTable() {
    modal([&] { host_.showTable(); });
}

bool Session::storeCall(const std::function<void()>& call) {
    struct Counted {
        int& calls;
        explicit Counted(int& c) : calls(++c) {}
        ~Counted() { --calls; }
    };
    try {
        const Counted counted(storeCalls_);
        call();
    } catch (...) {
        if (!closeAwaited_ || storeCalls_ > 0) throw;
        // The player is told what failed before the close goes on.
        const std::exception_ptr failure = std::current_exception();
        showingErrors(*this, [&] { std::rethrow_exception(failure); });
    }
    if (storeCalls_ == 0 && std::exchange(closeAwaited_, false)) close();
    return !closing_ && !closeAwaited_;
}

bool Session::inTurn(const std::function<void()>& work) {
    if (!scores_) return !closing_;
    return storeCall([&] {
        const Raised turn(inTurn_);
        scores_->exclusive(work);
    });
}

void Session::showError(TextView text) {
    modal([&] { host_.showError(text); });
}

bool Session::reloadTable() {
    return inTurn([&] { loadTable(table_, *scores_); });
}

void Session::saveUnsaved() {
    const std::vector<PendingRow> rows = scores_->unsaved();
    if (rows.empty()) return;
    Table merged = table_;
    for (const PendingRow& row : rows) {
        if (merged.qualifies(row.score)) merged.insert(limitName(row.name), row.score);
    }
    saveTable(merged, *scores_);
    table_ = merged;
}

void Session::offerScore(std::int32_t score) {
    if (closing_ || !scores_) return;
    if (!reloadTable() || !table_.qualifies(score)) return;
    Text name;
    modal([&] { name = host_.askName(); });
    // A close that came meanwhile has released the store: nothing more to do.
    if (closing_ || !scores_) return;
    const Text row = limitName(name);
    scores_->saving(row, score);
    try {
        // Read again, merged and written while no other copy can save, so that
        // rows another copy saved while the name was typed, or saves at this
        // very moment, stay.
        const bool goesOn = inTurn([&] {
            loadTable(table_, *scores_);
            if (table_.qualifies(score)) {
                table_.insert(row, score);
                saveTable(table_, *scores_);
            }
        });
        if (!goesOn) return;
    } catch (const Error& e) {
        // The store keeps what it had; the table window is not shown.
        showError(e.text());
        return;
    }
    modal([&] { host_.showTable(); });
}

void Session::windowActivated(bool gameWindow) {
    const bool wasGameWindow = gameWindowActive_;
    gameWindowActive_ = gameWindow;
    if (gameWindow != wasGameWindow) ++windowsChanged_;
    if (wasGameWindow && !gameWindow) game_.gameWindowDeactivated();
    if (gameWindow && !wasGameWindow) game_.gameWindowActivated();
}

void Session::applicationActivation(bool active) {
    if (applicationActive_ == active) return;
    applicationActive_ = active;
    // The platform may tell the program's switch before the window-level
    // events of the same switch (Windows' WM_ACTIVATEAPP comes before the
    // window's WM_ACTIVATE, Qt's application state before the focus window):
    // the game takes it once they are in.
    if (activations_.empty()) host_.callAfterEvents();
    activations_.push_back(active);
}

void Session::afterEvents() {
    const std::vector<bool> switches = std::exchange(activations_, {});
    if (closing_) return;
    for (const bool active : switches) {
        if (active) {
            game_.applicationActivated();
        } else {
            game_.applicationDeactivated();
        }
    }
}

bool Session::beginEnd() {
    if (closing_) return false;
    closing_ = true;
    pointerLost();
    runnerTimer_.stop();
    countdownTimer_.stop();
    return true;
}

std::vector<SettingsStore::Entry> Session::placeEntries() {
    const Point at = host_.place();
    return {{kLeftKey, formatInt(clampToInt(at.x, kStoredIntBounds))},
            {kTopKey, formatInt(clampToInt(at.y, kStoredIntBounds))}};
}

void Session::writePlace() {
    // Both in one write: a kill cannot leave the new left with the old top.
    settings_->writeTexts(kPlaceSection, placeEntries());
}

void Session::close() {
    if (storeCalls_ > 0) {
        // Carried out as the store call ends (storeCall).
        if (!closing_) closeAwaited_ = true;
        return;
    }
    if (!beginEnd()) return;
    try {
        writePlace();
    } catch (const Error& e) {
        // Reported, and the program ends all the same.
        showError(e.text());
    }
    scores_.reset();
    host_.endProgram();
}

void Session::displayLost() {
    if (!beginEnd()) return;
    try {
        writePlace();
    } catch (const Error&) {
        // No window is left to report it in.
    }
    scores_.reset();
}

}  // namespace pendlik
