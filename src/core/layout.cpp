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

Point Layout::keptInView(Point place, std::int64_t viewWidth, std::int64_t viewHeight) const {
    const Rect r = reachableAt({0, 0});
    const std::int64_t grabbable = std::min(kGrabbable, r.width());
    // The strip's left edge between the view's right edge less what must
    // show, and its left edge less the rest; the same for the top with the
    // whole height. The lower bound wins where the view is too small.
    const auto kept = [](std::int64_t at, std::int64_t low, std::int64_t high) {
        return std::max(low, std::min(at, high));
    };
    return {kept(place.x, -r.left - (r.width() - grabbable), viewWidth - grabbable - r.left),
            kept(place.y, -r.top, viewHeight - r.bottom)};
}

}  // namespace pendlik
