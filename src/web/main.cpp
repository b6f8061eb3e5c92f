// The game in a page: the program made at load, and the calls the page makes
// for the page's events.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>

#include "core/settings.h"
#include "web/page.h"
#include "web/program.h"
#include "web/stores.h"

using pendlik::Program;
using pendlik::Session;
namespace page = pendlik::page;

namespace {

Program* program = nullptr;

// The page's windows are numbered from the game window's 0.
constexpr int kWindows = Program::kHelpDialog + 1;

pendlik::Point point(double x, double y) {
    return {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

// An event's timeStamp (performance.now()'s clock) as the game takes a key's
// time: none for a negative or missing one.
pendlik::KeyTime keyTime(double stamp) {
    if (!std::isfinite(stamp) || stamp < 0) return std::nullopt;
    return static_cast<std::int64_t>(std::floor(stamp));
}

std::optional<pendlik::PointerButton> pointerButton(int button) {
    switch (button) {
        case page::kLeftButton:
            return pendlik::PointerButton::Left;
        case page::kMiddleButton:
            return pendlik::PointerButton::Middle;
        case page::kRightButton:
            return pendlik::PointerButton::Right;
    }
    return std::nullopt;
}

// The numbers the page reads by name (Pendlik.numbers).
constexpr page::Number kPageNumbers[] = {
    {"otherKey", page::kOtherKey},          {"enterKey", page::kEnterKey},
    {"escapeKey", page::kEscapeKey},        {"menuKey", page::kMenuKey},
    {"leftButton", page::kLeftButton},      {"middleButton", page::kMiddleButton},
    {"rightButton", page::kRightButton},    {"moveShape", page::kMoveShape},
    {"arrowShape", page::kArrowShape},      {"gameWindow", Program::kGameWindow},
    {"longPressMs", pendlik::kLongPressMs},
};

void shareNumbers() {
    pendlik_page_set_numbers(kPageNumbers, static_cast<int>(std::size(kPageNumbers)));
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pendlik_timer(int timer) {
    program->tick(timer);
}

namespace {

char16_t typed(int name, int text, int ctrl, int alt, int meta) {
    const auto key = name == page::kEnterKey    ? pendlik::NamedKey::Enter
                     : name == page::kEscapeKey ? pendlik::NamedKey::Escape
                                                : pendlik::NamedKey::Other;
    return pendlik::typedCharacter(key, static_cast<char16_t>(text), ctrl != 0, alt != 0,
                                   meta != 0);
}

}  // namespace

// Whether a key press is the game's: the menu key, or a character the game
// does something with. The page takes only these from the browser, and asks
// before it hands the key on (a key handled can open a box and wait for it).
EMSCRIPTEN_KEEPALIVE int pendlik_takes_key(int name, int text, int ctrl, int alt, int meta) {
    if (name == page::kMenuKey) return !ctrl && !alt && !meta ? 1 : 0;
    return pendlik::gameUses(typed(name, text, ctrl, alt, meta)) ? 1 : 0;
}

// A key press on the game window: its name (page::KeyName), the first
// character of its text, Ctrl, Alt and Meta, and when it was pressed (the
// event's timeStamp, on performance.now()'s clock; a negative or missing one
// for none), and whether it is the key's auto-repeat. (While a save waits on
// the table's store the session itself takes no input.) Every key of the game
// enters here.
EMSCRIPTEN_KEEPALIVE void pendlik_key(int name, int text, int ctrl, int alt, int meta,
                                      double pressedAt, int repeat) {
    if (!pendlik_takes_key(name, text, ctrl, alt, meta)) return;
    Session& session = program->session();
    program->guarded([&] {
        if (name == page::kMenuKey) {
            if (session.keyActs(Session::kGameWindowKeys, 0, repeat != 0)) session.menuKey();
        } else {
            session.keyPress(typed(name, text, ctrl, alt, meta), keyTime(pressedAt), repeat != 0);
        }
    });
}

// A key pressed in one of the game's other windows (Program::WindowId), with
// the key's code (KeyboardEvent.keyCode) and whether it is its auto-repeat:
// 1 when the press may act there, 0 when the window ignores it.
EMSCRIPTEN_KEEPALIVE int pendlik_window_key(int window, int key, int repeat) {
    if (window <= Program::kGameWindow || window >= kWindows) return 1;
    return program->session().keyActs(window, static_cast<char16_t>(key), repeat != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void pendlik_command(int command) {
    program->guarded([&] { program->session().command(static_cast<pendlik::Command>(command)); });
}

// A window of the game took the focus (Program::WindowId).
EMSCRIPTEN_KEEPALIVE void pendlik_window_activated(int window) {
    if (window < 0 || window >= kWindows) return;
    program->guarded([&] { program->session().windowActivated(window == Program::kGameWindow); });
}

// The page as a whole became the one the player uses, or stopped being it.
EMSCRIPTEN_KEEPALIVE void pendlik_page_active(int active) {
    program->guarded([&] { program->session().applicationActivation(active != 0); });
}

// The events being delivered when the session asked for it are handled
// (pendlik_page_call_after_events).
EMSCRIPTEN_KEEPALIVE void pendlik_after_events() {
    program->guarded([&] { program->session().afterEvents(); });
}

// The page goes away: the game closes as any close does, without boxes (a save
// of the table in progress ends first).
EMSCRIPTEN_KEEPALIVE void pendlik_page_closing() {
    program->pageClosing();
}

// The pointer on the game window: a button (page::Button) pressed or released
// at a point of the window that is a point of the page; a move; the pointer
// taken away. A move gives the shape the pointer takes there (page::Shape).
EMSCRIPTEN_KEEPALIVE void pendlik_pointer_press(int button, double x, double y) {
    if (const auto b = pointerButton(button)) {
        program->guarded([&] { program->session().pointerPress(*b, point(x, y)); });
    }
}

EMSCRIPTEN_KEEPALIVE int pendlik_pointer_move(double x, double y, double pageX, double pageY) {
    Session& session = program->session();
    program->guarded([&] { session.pointerMove(point(pageX, pageY)); });
    return session.pointerShape(point(x, y)) == pendlik::PointerShape::Move ? page::kMoveShape
                                                                            : page::kArrowShape;
}

EMSCRIPTEN_KEEPALIVE void pendlik_pointer_release(int button, double x, double y, double pageX,
                                                  double pageY) {
    if (const auto b = pointerButton(button)) {
        program->guarded(
            [&] { program->session().pointerRelease(*b, point(x, y), point(pageX, pageY)); });
    }
}

EMSCRIPTEN_KEEPALIVE void pendlik_pointer_lost() {
    program->session().pointerLost();
}

// A finger on the game window: down at a point of the window that is a point
// of the page, moved or lifted at a point of the page, held still as long as
// Pendlik.numbers.longPressMs gives (the page's timer).
EMSCRIPTEN_KEEPALIVE void pendlik_touch_down(double x, double y, double pageX, double pageY) {
    program->guarded([&] { program->session().touchDown(point(x, y), point(pageX, pageY)); });
}

EMSCRIPTEN_KEEPALIVE void pendlik_touch_move(double pageX, double pageY) {
    program->guarded([&] { program->session().touchMove(point(pageX, pageY)); });
}

EMSCRIPTEN_KEEPALIVE void pendlik_touch_up(double pageX, double pageY, double liftedAt) {
    program->guarded([&] { program->session().touchUp(point(pageX, pageY), keyTime(liftedAt)); });
}

EMSCRIPTEN_KEEPALIVE void pendlik_touch_held() {
    program->guarded([&] { program->session().touchHeld(); });
}

// The zoom or the display changed the display's pixels per CSS pixel.
EMSCRIPTEN_KEEPALIVE void pendlik_dpi_changed() {
    program->guarded([&] { program->session().dpiChanged(); });
}

// The page changed its size: a game left out of it comes back into reach.
EMSCRIPTEN_KEEPALIVE void pendlik_view_resized() {
    program->guarded([&] { program->moveTo(program->place()); });
}

// The name field was edited; the cursor is at `cursor` (UTF-16 units).
EMSCRIPTEN_KEEPALIVE void pendlik_name_edited(int cursor) {
    program->nameEdited(static_cast<std::size_t>(std::max(cursor, 0)));
}

// The canvas was made anew: all of it is painted again.
EMSCRIPTEN_KEEPALIVE void pendlik_repaint_all() {
    program->repaintAll();
}

// The settings dialog's OK: true when it may close.
EMSCRIPTEN_KEEPALIVE int pendlik_settings_ok() {
    const std::int32_t value = pendlik::scaleFieldValue(page::field(Program::kSettingsDialog));
    return program->session().confirmScale(value) ? 1 : 0;
}

// The cell size that pendlik_settings_ok wrote was refused as the browser
// committed it: the error box, on the dialog that stays open.
EMSCRIPTEN_KEEPALIVE void pendlik_settings_refused() {
    program->guarded([&] {
        program->session().showError(pendlik::settingsWriteFailed(pendlik::kStorageName).text());
    });
}

// A character typed into the cell-size field: 1 when the field takes it; a
// refused one beeps, as the desktop's field does.
EMSCRIPTEN_KEEPALIVE int pendlik_scale_accepts(int c, int decimalSeparator) {
    if (pendlik::scaleFieldAccepts(static_cast<char16_t>(c),
                                   static_cast<char16_t>(decimalSeparator))) {
        return 1;
    }
    pendlik_page_beep();
    return 0;
}

EMSCRIPTEN_KEEPALIVE void pendlik_scale_step(int delta) {
    const int id = Program::kSettingsDialog;
    const pendlik::Text value = pendlik::formatInt(pendlik::stepScaleField(page::field(id), delta));
    pendlik_page_set_field(id, value.c_str(), static_cast<int>(value.size()));
}

}  // extern "C"

int main() {
    shareNumbers();
    // The program lives as long as the page.
    program = new Program(std::make_unique<pendlik::StorageSettings>(),
                          std::make_unique<pendlik::StorageTable>());
    program->start();
    return 0;
}
