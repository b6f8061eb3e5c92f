// Hit-testing the game window.
#include "core/layout.h"

namespace pendlik {

Spot Layout::spotAt(std::int64_t x, std::int64_t y, const GameState& state) const {
    if (!strip().contains(x, y)) return Spot::Frame;
    if (helpButton().contains(x, y)) return Spot::HelpButton;
    for (std::int64_t left : {state.redA, state.runner, state.redB}) {
        if (square(left).contains(x, y)) return Spot::Square;
    }
    return Spot::Strip;
}

}  // namespace pendlik
