// Painting the game window through a Canvas.
#include "core/paint.h"

#include "core/forms.h"

namespace pendlik {

void paintGameWindow(Canvas& canvas, const Layout& layout, const GameState& state, const Rect& area,
                     bool captionShown) {
    auto fill = [&](const Rect& rect, Ink ink) {
        const Rect part = rect.intersect(area);
        if (!part.empty()) canvas.fill(part, ink);
    };
    const Rect strip = layout.strip();
    fill(layout.window(), Ink::Black);
    fill(strip, state.strip == StripColour::White ? Ink::White : Ink::Black);
    fill(layout.square(state.otherRed).intersect(strip), Ink::Red);
    fill(layout.square(state.targetRed).intersect(strip), Ink::Red);
    fill(layout.square(state.runner).intersect(strip),
         state.runnerColour == RunnerColour::Green ? Ink::Green : Ink::Blue);
    // The "?" button, the same size at every scale, in the strip's top left.
    const Rect help = layout.helpButton();
    if (help.intersect(area).empty()) return;
    fill(help, Ink::ButtonFace);
    if (captionShown) canvas.caption(help, forms::kHelpButtonCaption, Ink::ButtonText);
}

}  // namespace pendlik
