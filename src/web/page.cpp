// The calls into page.js. Texts cross as UTF-16; a text coming back is
// allocated on the page's side and freed here.
#include "web/page.h"

#include <emscripten.h>

#include <cstdlib>
#include <optional>

// clang-format off
EM_JS(void, js_start_timer, (int id, double ms), { Pendlik.startTimer(id, ms); });
EM_JS(void, js_stop_timer, (int id), { Pendlik.stopTimer(id); });
EM_JS(void, js_set_game_size, (double w, double h), { Pendlik.setGameSize(w, h); });
EM_JS(void, js_move_game, (double x, double y), { Pendlik.moveGame(x, y); });
EM_JS(double, js_game_left, (), { return Pendlik.gameLeft(); });
EM_JS(double, js_game_top, (), { return Pendlik.gameTop(); });
EM_JS(void, js_show_game, (), { Pendlik.showGame(); });
// Both strings are decoded to JavaScript strings before the page's function runs, so the caller's
// colour buffer has to hold only until this call returns and may be reused for the next one.
EM_JS(void, js_fill, (double l, double t, double r, double b, const char* colour), {
    Pendlik.fill(l, t, r, b, UTF8ToString(colour));
});
EM_JS(void, js_caption, (double l, double t, double r, double b, const char16_t* text, const char* colour), {
    Pendlik.caption(l, t, r, b, UTF16ToString(text), UTF8ToString(colour));
});
EM_JS(void, js_ended, (), { Pendlik.ended(); });
EM_JS(double, js_view_width, (), { return Pendlik.viewWidth(); });
EM_JS(double, js_largest_canvas, (), { return Pendlik.largestCanvas(); });
EM_JS(double, js_view_height, (), { return Pendlik.viewHeight(); });
EM_JS(void, js_make_dialog, (int id, const char16_t* caption, int w, int h), {
    Pendlik.makeDialog(id, UTF16ToString(caption), w, h);
});
// A C++ bool crosses as the number 0 or 1; the double negation turns it into a real JavaScript
// boolean, so a strict comparison on the page's side works too.
EM_JS(void, js_add_label, (int id, const char16_t* text, int x, int y, int bold), {
    Pendlik.addLabel(id, UTF16ToString(text), x, y, !!bold);
});
EM_JS(void, js_add_slot, (int id, int slot, int x, int y), { Pendlik.addSlot(id, slot, x, y); });
EM_JS(void, js_set_slot, (int id, int slot, const char16_t* text), {
    Pendlik.setSlot(id, slot, UTF16ToString(text));
});
EM_JS(void, js_add_button, (int id, const char16_t* caption, int x, int y, int w, int h, int closes), {
    Pendlik.addButton(id, UTF16ToString(caption), x, y, w, h, !!closes);
});
EM_JS(void, js_add_field, (int id, int x, int y, int w, int h, int spinner), {
    Pendlik.addField(id, x, y, w, h, !!spinner);
});
EM_JS(void, js_add_text, (int id, const char16_t* text, int x, int y, int w, int h), {
    Pendlik.addText(id, UTF16ToString(text), x, y, w, h);
});
EM_JS(void, js_add_picture, (int id, const char* source, int x, int y, int w, int h), {
    Pendlik.addPicture(id, UTF8ToString(source), x, y, w, h);
});
EM_JS(void, js_add_link, (int id, const char16_t* caption, const char16_t* target, int x, int y, int w, int h), {
    Pendlik.addLink(id, UTF16ToString(caption), UTF16ToString(target), x, y, w, h);
});
EM_JS(void, js_set_field, (int id, const char16_t* text, int cursor), {
    Pendlik.setField(id, UTF16ToString(text), cursor);
});
// The result is an address in the program's own memory, not a JavaScript string. Whoever calls
// this owns the buffer, and field() passes it to take() for that reason.
EM_JS(char16_t*, js_field, (int id), { return Pendlik.toHeap(Pendlik.field(id)); });
// The await suspends the whole C++ call stack until the page's promise settles. The browser goes
// on delivering events meanwhile, so the exported functions can be entered while this call is
// still open.
EM_ASYNC_JS(int, js_run_modal, (int id), { return await Pendlik.modalCall(id); });
// Nothing is awaited here and the result of runModal is dropped, so the C++ side goes on at once
// and learns no answer.
EM_JS(void, js_open_modal_no_wait, (int id), { Pendlik.runModal(id); });
EM_JS(void, js_open_modeless, (int id), { Pendlik.openModeless(id); });
EM_JS(void, js_message_box, (int id, const char16_t* caption, const char16_t* text, int error), {
    Pendlik.messageBox(id, UTF16ToString(caption), UTF16ToString(text), !!error);
});
EM_JS(void, js_clear_menu, (), { Pendlik.clearMenu(); });
EM_JS(void, js_add_menu_item, (int command, const char16_t* caption, int separator), {
    Pendlik.addMenuItem(command, UTF16ToString(caption), !!separator);
});
EM_JS(void, js_open_menu, (double x, double y), { Pendlik.openMenu(x, y); });
// clang-format on

namespace pendlik::page {

namespace {

// A text that the page allocated, or nothing for a null pointer.
std::optional<Text> take(char16_t* text) {
    // Building a Text from a null pointer would read through it, so null is sorted out first.
    if (!text) return std::nullopt;
    // The characters are read up to the terminating null, and this has to happen before the buffer
    // is freed.
    Text out(text);
    std::free(text);
    return out;
}

}  // namespace

// A double holds every 32-bit unsigned value exactly, whereas an int would turn a period above
// 2147483647 ms negative.
void startTimer(int id, std::uint32_t ms) {
    js_start_timer(id, ms);
}
void stopTimer(int id) {
    js_stop_timer(id);
}
// Pixels are 64-bit here but cross as doubles, the page's own number type; whole numbers stay
// exact up to 2^53.
void setGameSize(std::int64_t width, std::int64_t height) {
    js_set_game_size(static_cast<double>(width), static_cast<double>(height));
}
void moveGame(std::int64_t left, std::int64_t top) {
    js_move_game(static_cast<double>(left), static_cast<double>(top));
}
// The cast drops the fraction towards zero: 12.7 gives 12 and -0.5 gives 0. The page has to answer
// with a finite number, as the cast has no defined result for NaN.
std::int64_t gameLeft() {
    return static_cast<std::int64_t>(js_game_left());
}
std::int64_t gameTop() {
    return static_cast<std::int64_t>(js_game_top());
}
void showGame() {
    js_show_game();
}
void fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
          const char* colour) {
    js_fill(static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
            static_cast<double>(bottom), colour);
}
void caption(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
             TextView text, const char* colour) {
    // A view need not end in a null, which UTF16ToString looks for, so a terminated Text is made.
    // The temporary lives until the full call ends, long enough for the page to decode it.
    js_caption(static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
               static_cast<double>(bottom), Text(text).c_str(), colour);
}
void ended() {
    js_ended();
}
std::int64_t viewWidth() {
    return static_cast<std::int64_t>(js_view_width());
}
std::int64_t largestCanvas() {
    return static_cast<std::int64_t>(js_largest_canvas());
}
std::int64_t viewHeight() {
    return static_cast<std::int64_t>(js_view_height());
}

void makeDialog(int id, TextView caption, int width, int height) {
    js_make_dialog(id, Text(caption).c_str(), width, height);
}
void addLabel(int id, TextView text, int x, int y, bool bold) {
    js_add_label(id, Text(text).c_str(), x, y, bold);
}
void addSlot(int id, int slot, int x, int y) {
    js_add_slot(id, slot, x, y);
}
// Slots are plain numbers within one dialog. The table dialog puts row 3's name in slot 3 and its
// score in slot 13, so the two ranges stay apart only while there are at most ten rows.
void setSlot(int id, int slot, TextView text) {
    js_set_slot(id, slot, Text(text).c_str());
}
void addButton(int id, TextView caption, int x, int y, int width, int height, bool closes) {
    js_add_button(id, Text(caption).c_str(), x, y, width, height, closes);
}
void addField(int id, int x, int y, int width, int height, bool spinner) {
    js_add_field(id, x, y, width, height, spinner);
}
void addText(int id, TextView text, int x, int y, int width, int height) {
    js_add_text(id, Text(text).c_str(), x, y, width, height);
}
void addPicture(int id, const char* source, int x, int y, int width, int height) {
    js_add_picture(id, source, x, y, width, height);
}
void addLink(int id, TextView caption, TextView target, int x, int y, int width, int height) {
    js_add_link(id, Text(caption).c_str(), Text(target).c_str(), x, y, width, height);
}
// The cursor counts UTF-16 units, as JavaScript string positions do: after one character outside
// the basic plane it is 2, not 1.
void setField(int id, TextView text, std::size_t cursor) {
    js_set_field(id, Text(text).c_str(), static_cast<int>(cursor));
}
// A null from the page becomes an empty text, so a caller can't tell it from a field left empty.
Text field(int id) {
    return take(js_field(id)).value_or(Text());
}
// Returns only once the dialog is answered, so state read before the call may have changed after
// it. Asyncify keeps one suspended call at a time: a dialog opened during the wait has to go
// through openModalNoWait.
bool runModal(int id) {
    return js_run_modal(id) != 0;
}
void openModalNoWait(int id) {
    js_open_modal_no_wait(id);
}
void openModeless(int id) {
    js_open_modeless(id);
}
// This hands over the texts and doesn't wait for the player.
void messageBox(int id, TextView caption, TextView text, bool error) {
    js_message_box(id, Text(caption).c_str(), Text(text).c_str(), error);
}

// A menu is put together in order: clear, add the items from top to bottom, then open.
void clearMenu() {
    js_clear_menu();
}
// The command is the number that pendlik_command casts back to a Command, so it has to be a value
// of that enum.
void addMenuItem(int command, TextView caption, bool separator) {
    js_add_menu_item(command, Text(caption).c_str(), separator);
}
void openMenu(std::int64_t x, std::int64_t y) {
    js_open_menu(static_cast<double>(x), static_cast<double>(y));
}

}  // namespace pendlik::page
