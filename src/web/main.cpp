// The game in a page: the program made at load, and the calls page.js makes
// for the page's events.
#include <emscripten.h>

#include <memory>

#include "core/settings.h"
#include "web/page.h"
#include "web/program.h"
#include "web/stores.h"

using pendlik::Program;

namespace {

Program* program = nullptr;

// Window identities for the session's activation rule.
constexpr int kWindows = Program::kHelpDialog + 1;
const char windowTags[kWindows] = {};

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pendlik_timer(int timer) {
    program->tick(timer);
}

// A character the game window took: Enter 13, Esc 27, or a plain character.
EMSCRIPTEN_KEEPALIVE void pendlik_key(int key) {
    program->guarded([&] { program->session().keyPress(static_cast<char16_t>(key)); });
}

EMSCRIPTEN_KEEPALIVE void pendlik_command(int command) {
    program->guarded([&] { program->session().command(static_cast<pendlik::Command>(command)); });
}

EMSCRIPTEN_KEEPALIVE void pendlik_open_menu(double x, double y) {
    program->openMenu(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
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

// The page goes away: the game closes as any close does, without boxes.
EMSCRIPTEN_KEEPALIVE void pendlik_page_closing() {
    program->pageClosing();
}

// The settings dialog's OK: true when it may close.
EMSCRIPTEN_KEEPALIVE void pendlik_repaint_all() {
    program->repaintAll();
}

// The mouse on the game window: a press and a release at (x, y) of the
// window (the page's point for the menu), and the pointer at a page point.
EMSCRIPTEN_KEEPALIVE void pendlik_press(int button, double x, double y) {
    program->press(button, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
}

EMSCRIPTEN_KEEPALIVE void pendlik_pointer(double pageX, double pageY) {
    program->pointer(static_cast<std::int64_t>(pageX), static_cast<std::int64_t>(pageY));
}

EMSCRIPTEN_KEEPALIVE void pendlik_release(int button, double x, double y, double pageX,
                                          double pageY) {
    program->release(button, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y),
                     static_cast<std::int64_t>(pageX), static_cast<std::int64_t>(pageY));
}

EMSCRIPTEN_KEEPALIVE int pendlik_settings_ok() {
    const std::int32_t value =
        pendlik::scaleFieldValue(pendlik::page::field(Program::kSettingsDialog));
    return program->confirmScale(value) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int pendlik_scale_accepts(int c, int decimalSeparator) {
    return pendlik::scaleFieldAccepts(static_cast<char16_t>(c),
                                      static_cast<char16_t>(decimalSeparator))
               ? 1
               : 0;
}

EMSCRIPTEN_KEEPALIVE void pendlik_scale_step(int delta) {
    const int id = Program::kSettingsDialog;
    pendlik::page::setField(
        id, pendlik::formatInt(pendlik::stepScaleField(pendlik::page::field(id), delta)));
}

EMSCRIPTEN_KEEPALIVE int pendlik_name_length() {
    return pendlik::kNameLength;
}

}  // extern "C"

int main() {
    // The program lives as long as the page.
    program = new Program(std::make_unique<pendlik::StorageSettings>(),
                          std::make_unique<pendlik::StorageTable>());
    program->start();
    return 0;
}
