// The page the game lives in: the calls that reach its canvas, dialogs,
// menu and timers (page.js does the work in the browser).
#pragma once

#include <cstdint>

#include "core/text.h"

namespace pendlik::page {

// --- timers: each calls pendlik_timer(id) every period until stopped ---------
void startTimer(int id, std::uint32_t ms);
void stopTimer(int id);

// --- the game window ------------------------------------------------------------
void setGameSize(std::int64_t width, std::int64_t height);
void moveGame(std::int64_t left, std::int64_t top);
std::int64_t gameLeft();
std::int64_t gameTop();
void showGame();
// Painting the game window: a rectangle of its CSS pixels (right and bottom
// excluded) filled with a CSS colour, and a caption centred in one.
void fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
          const char* colour);
void caption(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
             TextView text, const char* colour);
// The game has ended: the window goes and the page offers to start again.
void ended();
std::int64_t viewWidth();
// The widest and tallest game window whose canvas the browser can draw (CSS pixels).
std::int64_t largestCanvas();
std::int64_t viewHeight();

// --- dialogs ----------------------------------------------------------------------
// Dialogs are made once by id: a caption, a client area, then their controls at
// their places. Opening one modally waits until it closes and gives how.
void makeDialog(int id, TextView caption, int width, int height);
void addLabel(int id, TextView text, int x, int y, bool bold = false);
// A label whose text is set later by its slot number.
void addSlot(int id, int slot, int x, int y);
void setSlot(int id, int slot, TextView text);
void addButton(int id, TextView caption, int x, int y, int width, int height, bool closes);
void addField(int id, int x, int y, int width, int height, bool spinner);
void addText(int id, TextView text, int x, int y, int width, int height);
void addPicture(int id, const char* source, int x, int y, int width, int height);
void addLink(int id, TextView caption, TextView target, int x, int y, int width, int height);
// The field's text, and where its cursor is (in UTF-16 units).
void setField(int id, TextView text, std::size_t cursor);
Text field(int id);
// Whether the dialog's OK (a button that closes it) or Enter closed it.
bool runModal(int id);
// A modal box already waits: this one opens on top and the call returns at once.
void openModalNoWait(int id);
void openModeless(int id);

// The message and error boxes: made fresh for every text.
void messageBox(int id, TextView caption, TextView text, bool error);

// --- the context menu ---------------------------------------------------------------
void clearMenu();
void addMenuItem(int command, TextView caption, bool separator);
void openMenu(std::int64_t x, std::int64_t y);

}  // namespace pendlik::page
