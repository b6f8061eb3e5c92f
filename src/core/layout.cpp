// Hit-testing the game window.
#include "core/layout.h"

namespace pendlik {

Spot Layout::spotAt(std::int64_t x, std::int64_t y, const GameState& state) const {
    if (!strip().contains(x, y)) return Spot::Frame;
    if (helpButton().contains(x, y)) return Spot::HelpButton;
    for (std::int64_t left : {state.targetRed, state.runner, state.otherRed}) {
        if (square(left).contains(x, y)) return Spot::Square;
    }
    return Spot::Strip;
}

Rect repaintArea(const Layout& layout, const std::optional<GameState>& was, const GameState& now) {
    if (!was || was->scale != now.scale || was->strip != now.strip) return layout.window();
    const GameState& painted = *was;
    Rect area;
    auto add = [&](std::int64_t was, std::int64_t is, bool recoloured) {
        if (was == is && !recoloured) return;
        for (std::int64_t left : {was, is}) {
            const Rect r = layout.square(left).intersect(layout.strip());
            if (r.empty()) continue;
            area = area.empty()
                       ? r
                       : Rect{std::min(area.left, r.left), std::min(area.top, r.top),
                              std::max(area.right, r.right), std::max(area.bottom, r.bottom)};
        }
    };
    // A red square that moves may uncover, or be covered by, the runner.
    const bool redMoved = painted.targetRed != now.targetRed || painted.otherRed != now.otherRed;
    add(painted.runner, now.runner, redMoved || painted.runnerColour != now.runnerColour);
    add(painted.targetRed, now.targetRed, false);
    add(painted.otherRed, now.otherRed, false);
    return area;
}

}  // namespace pendlik
