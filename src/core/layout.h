// Where the game window's pieces are for a cell size: the window, its frame,
// the strip, the three squares and the "?" button, and what a point is on.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/game.h"

namespace pendlik {

// A rectangle in pixels, right and bottom excluded; 64-bit, so that no stored
// cell size can overflow it.
struct Rect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    Rect offset(std::int64_t dx, std::int64_t dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    Rect intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        return r.empty() ? Rect{} : r;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    std::int64_t x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// What a point of the game window lies on.
enum class Spot { Frame, Strip, Square, HelpButton };

class Layout {
public:
    // The strip sits inside a 1-pixel frame; the squares keep their top 15
    // pixels down the strip, which leaves room for the "?" button.
    static constexpr int kFrame = 1;
    static constexpr int kSquareTop = 15;  // within the strip
    static constexpr int kHelpWidth = 9;
    static constexpr int kHelpHeight = 15;

    explicit Layout(std::int32_t scale) : scale_(scale) {}

    std::int32_t scale() const { return scale_; }
    // The whole window, frame included: 21 × scale + 2 by scale + 17.
    std::int64_t width() const { return std::int64_t{kCells} * scale_ + 2 * kFrame; }
    std::int64_t height() const { return std::int64_t{scale_} + kSquareTop + 2 * kFrame; }
    Rect window() const { return {0, 0, width(), height()}; }
    Rect strip() const { return {kFrame, kFrame, width() - kFrame, height() - kFrame}; }
    // The square whose left edge is `left` pixels from the strip's left edge,
    // in window coordinates.
    Rect square(std::int64_t left) const {
        const std::int64_t x = kFrame + left;
        const std::int64_t y = kFrame + kSquareTop;
        return {x, y, x + scale_, y + scale_};
    }
    // The "?" button keeps its size at every scale but lies inside the strip,
    // so a strip too small for it cuts it off (at cell size 0, whole).
    Rect helpButton() const {
        return Rect{kFrame, kFrame, kFrame + kHelpWidth, kFrame + kHelpHeight}.intersect(strip());
    }
    // What the point (x, y) of the window lies on, with the squares where the
    // game has them.
    Spot spotAt(std::int64_t x, std::int64_t y, const GameState& state) const;

    // The window's place centred on a screen of the given size; the halves
    // truncate toward zero.
    Point centredOn(std::int64_t screenWidth, std::int64_t screenHeight) const {
        return {(screenWidth - width()) / 2, (screenHeight - height()) / 2};
    }
    // What must be on a monitor for the window at `place` to be in reach: the
    // strip, or the window where the strip has no area.
    Rect reachableAt(Point place) const {
        const Rect r = strip().empty() ? window() : strip();
        return r.offset(place.x, place.y);
    }

private:
    std::int32_t scale_;
};

}  // namespace pendlik
