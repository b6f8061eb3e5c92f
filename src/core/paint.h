// What the game window shows, in which colour and in which order. Each front
// end draws through a Canvas of its own: a fill and a caption.
#pragma once

#include <cstdint>

#include "core/game.h"
#include "core/layout.h"
#include "core/text.h"

namespace pendlik {

// The colours the game window is painted with. The button's two are the
// system's button colours where the platform has them.
enum class Ink { Black, White, Red, Blue, Green, ButtonFace, ButtonText };

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The ink's colour; for the button's inks, the colour to use where the
// platform has no button colour of its own.
constexpr Rgb rgb(Ink ink) {
    switch (ink) {
        case Ink::Black:
            return {0, 0, 0};
        case Ink::White:
            return {255, 255, 255};
        case Ink::Red:
            return {255, 0, 0};
        case Ink::Blue:
            return {0, 0, 255};
        case Ink::Green:
            return {0, 255, 0};
        case Ink::ButtonFace:
            return {240, 240, 240};
        case Ink::ButtonText:
            return {0, 0, 0};
    }
    return {};
}

// Where the painter draws. Rectangles are in the window's pixels, right and
// bottom excluded.
class Canvas {
public:
    virtual ~Canvas() = default;
    // Fill the rectangle; it is never empty and lies within the area painted.
    virtual void fill(const Rect& rect, Ink ink) = 0;
    // Draw the text in one line, centred in the rectangle, over what is there,
    // in the game window's font; the canvas clips it to the area painted.
    virtual void caption(const Rect& rect, TextView text, Ink ink) = 0;
};

// Paints the part `area` of the game window for the state at the layout, back
// to front: the frame, the strip, the two red squares, the runner over them
// (each square cut to the strip), then the "?" button's face and, once
// captionShown, its caption. Nothing is drawn outside `area`.
void paintGameWindow(Canvas& canvas, const Layout& layout, const GameState& state, const Rect& area,
                     bool captionShown = true);

}  // namespace pendlik
