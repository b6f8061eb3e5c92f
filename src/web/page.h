// The page the game lives in: its calls into the page's canvas, dialogs, menu
// and timers, and the numbers the page and the program pass each other.
// page_library.js hands each call to the page's script that does the work,
// where its contract is written. Texts go across as null-terminated UTF-16
// (colours and addresses as UTF-8), pixels as doubles (the page's numbers).
#pragma once

#include <cstdlib>

#include "core/text.h"

namespace pendlik::page {

// The numbers of the calls between the page and the program, named here only:
// the page reads them by these names (Pendlik.numbers.enterKey, …), handed
// over before the game starts (shareNumbers in main.cpp).
// A key's name as pendlik_key takes it.
enum KeyName : int { kOtherKey = 0, kEnterKey = 1, kEscapeKey = 2, kMenuKey = 3 };
// The pointer's buttons, the page's own numbers for them (MouseEvent.button).
enum Button : int { kLeftButton = 0, kMiddleButton = 1, kRightButton = 2 };
// The pointer's shape as pendlik_pointer_move gives it.
enum Shape : int { kMoveShape = 0, kArrowShape = 1 };

// One of them under its name.
struct Number {
    const char* name;
    int value;
};

}  // namespace pendlik::page

extern "C" {

void pendlik_page_set_numbers(const pendlik::page::Number* numbers, int count);

// --- site/timers.js: each calls pendlik_timer(id) every period until stopped -
void pendlik_page_start_timer(int id, double ms);
void pendlik_page_stop_timer(int id);
// Calls pendlik_after_events() once the page's events being delivered now are handled.
void pendlik_page_call_after_events();

// --- site/canvas.js: the game window -----------------------------------------
void pendlik_page_set_game_size(double width, double height);
void pendlik_page_move_game(double left, double top);
double pendlik_page_game_left();
double pendlik_page_game_top();
void pendlik_page_show_game();
void pendlik_page_fill(double left, double top, double right, double bottom, const char* colour);
void pendlik_page_caption(double left, double top, double right, double bottom,
                          const char16_t* text, const char* colour);
double pendlik_page_view_width();
double pendlik_page_view_height();
double pendlik_page_largest_canvas();
double pendlik_page_pixel_ratio();
// The canvas's name for assistive technology: what it shows, in words.
void pendlik_page_describe_game(const char16_t* words);

// --- site/life.js: the game has ended ------------------------------------------
void pendlik_page_ended(const char16_t* text, const char16_t* again);

// --- site/dialogs.js ---------------------------------------------------------
void pendlik_page_make_dialog(int id, const char16_t* caption, const char16_t* closeLabel,
                              int width, int height);
void pendlik_page_add_label(int id, const char16_t* text, int x, int y, bool bold);
void pendlik_page_add_slot(int id, int slot, int x, int y);
void pendlik_page_set_slot(int id, int slot, const char16_t* text);
void pendlik_page_add_button(int id, const char16_t* caption, int x, int y, int width, int height,
                             bool closes);
void pendlik_page_add_field(int id, int x, int y, int width, int height, bool spinner);
void pendlik_page_add_text(int id, const char16_t* text, int x, int y, int width, int height);
void pendlik_page_add_picture(int id, const char* source, int x, int y, int width, int height);
void pendlik_page_add_link(int id, const char16_t* caption, const char16_t* target, int x, int y,
                           int width, int height);
void pendlik_page_set_field(int id, const char16_t* text, int cursor);
char16_t* pendlik_page_field(int id);  // allocated with malloc
int pendlik_page_run_modal(int id);    // waits (Asyncify); 1 for OK
void pendlik_page_open_modal_no_wait(int id);
void pendlik_page_open_modeless(int id);
void pendlik_page_message_box(int id, const char16_t* caption, const char16_t* text,
                              const char16_t* ok, const char16_t* closeLabel, bool error);

// A refused key's beep: a short, quiet tone.
void pendlik_page_beep();

// --- site/menu.js ------------------------------------------------------------
void pendlik_page_clear_menu();
void pendlik_page_add_menu_item(int command, const char16_t* caption, bool separator);
void pendlik_page_open_menu(double x, double y);

}  // extern "C"

namespace pendlik::page {

// A dialog's field as the page holds it.
inline Text field(int id) {
    char16_t* text = pendlik_page_field(id);
    Text out(text);
    std::free(text);
    return out;
}

}  // namespace pendlik::page
