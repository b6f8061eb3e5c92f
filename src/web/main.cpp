// The game in a page: the program made at load, and the calls page.js makes
// for the page's events.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/settings.h"
#include "web/page.h"
#include "web/program.h"
#include "web/stores.h"

using pendlik::Program;
using pendlik::Session;

namespace {

Program* program = nullptr;

// Window identities for the session's activation rule.
constexpr int kWindows = Program::kHelpDialog + 1;
const char windowTags[kWindows] = {};

pendlik::Point point(double x, double y) {
    return {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

std::optional<pendlik::PointerButton> pointerButton(int button) {
    switch (button) {
        case 0:
            return pendlik::PointerButton::Left;
        case 1:
            return pendlik::PointerButton::Middle;
        case 2:
            return pendlik::PointerButton::Right;
    }
    return std::nullopt;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pendlik_timer(int timer) {
    program->tick(timer);
}

namespace {

char16_t typed(int name, int text, int ctrl, int alt, int meta) {
    const auto key = name == 1   ? pendlik::NamedKey::Enter
                     : name == 2 ? pendlik::NamedKey::Escape
                                 : pendlik::NamedKey::Other;
    return pendlik::typedCharacter(key, static_cast<char16_t>(text), ctrl != 0, alt != 0,
                                   meta != 0);
}

}  // namespace

// Whether a key press is the game's: the menu key, or a character the game
// does something with. The page takes only these from the browser, and asks
// before it hands the key on (a key handled can open a box and wait for it).
EMSCRIPTEN_KEEPALIVE int pendlik_takes_key(int name, int text, int ctrl, int alt, int meta) {
    if (name == 3) return !ctrl && !alt && !meta ? 1 : 0;
    return pendlik::gameUses(typed(name, text, ctrl, alt, meta)) ? 1 : 0;
}

// A key press on the game window: its name (1 Enter, 2 Esc, 3 the menu key, 0
// any other), the first character of its text, Ctrl, Alt and Meta, and when
// it was pressed (the event's timeStamp, on performance.now()'s clock; a
// negative or missing one for none). (While a save waits on the table's store
// the session itself takes no input.)
EMSCRIPTEN_KEEPALIVE void pendlik_key(int name, int text, int ctrl, int alt, int meta,
                                      double pressedAt) {
    if (!pendlik_takes_key(name, text, ctrl, alt, meta)) return;
    Session& session = program->session();
    program->guarded([&] {
        if (name == 3) {
            session.menuKey();
        } else {
            pendlik::KeyTime at;
            if (std::isfinite(pressedAt) && pressedAt >= 0) {
                at = static_cast<std::int64_t>(std::floor(pressedAt));
            }
            session.keyPress(typed(name, text, ctrl, alt, meta), at);
        }
    });
}

EMSCRIPTEN_KEEPALIVE void pendlik_command(int command) {
    program->guarded([&] { program->session().command(static_cast<pendlik::Command>(command)); });
}

// A window of the game took the focus: the game window is 0.
EMSCRIPTEN_KEEPALIVE void pendlik_window_activated(int window) {
    if (window < 0 || window >= kWindows) return;
    program->guarded([&] {
        program->session().windowActivated(&windowTags[window], window == Program::kGameWindow);
    });
}

// The page as a whole became the one the player uses, or stopped being it.
EMSCRIPTEN_KEEPALIVE void pendlik_page_active(int active) {
    program->guarded([&] { program->session().applicationActivation(active != 0); });
}

// The page goes away: the game closes as any close does, without boxes. A save
// of the table in progress ends first.
EMSCRIPTEN_KEEPALIVE void pendlik_page_closing() {
    if (pendlik::storeWaiting()) {
        pendlik::closeAfterStoreWait();
        return;
    }
    program->pageClosing();
}

// The pointer on the game window: a button (the page's numbers: 0 left, 1
// middle, 2 right) pressed or released at a point of the window that is a
// point of the page; a move; the pointer taken away. A move gives the shape
// the pointer takes there: 0 the move arrows, 1 the arrow.
EMSCRIPTEN_KEEPALIVE void pendlik_pointer_press(int button, double x, double y) {
    if (const auto b = pointerButton(button)) {
        program->guarded([&] { program->session().pointerPress(*b, point(x, y)); });
    }
}

EMSCRIPTEN_KEEPALIVE int pendlik_pointer_move(double x, double y, double pageX, double pageY) {
    Session& session = program->session();
    program->guarded([&] { session.pointerMove(point(pageX, pageY)); });
    return session.pointerShape(point(x, y)) == pendlik::PointerShape::Move ? 0 : 1;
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
    const std::int32_t value =
        pendlik::scaleFieldValue(pendlik::page::field(Program::kSettingsDialog));
    return program->session().confirmScale(value) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int pendlik_scale_accepts(int c, int decimalSeparator) {
    return pendlik::scaleFieldAccepts(static_cast<char16_t>(c),
                                      static_cast<char16_t>(decimalSeparator))
               ? 1
               : 0;
}

EMSCRIPTEN_KEEPALIVE void pendlik_scale_step(int delta) {
    const int id = Program::kSettingsDialog;
    const pendlik::Text value =
        pendlik::formatInt(pendlik::stepScaleField(pendlik::page::field(id), delta));
    pendlik::page::setField(id, value, value.size());
}

}  // extern "C"

int main() {
    // The program lives as long as the page.
    program = new Program(std::make_unique<pendlik::StorageSettings>(),
                          std::make_unique<pendlik::StorageTable>());
    program->start();
    return 0;
}
